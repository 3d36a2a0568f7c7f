// Clock readings over clock_gettime, and the process start time from /proc.
#include "core/concurrency/clock.h"

#include <cstdio>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace {

int64_t read_ns(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class monotonic_tick_clock : public tick_clock {
public:
    int64_t now_ms() override { return static_cast<int64_t>(tick_count_ms()); }
};

// Seconds since boot at which this process started (field 22 of /proc/self/stat, in clock
// ticks), or -1 when it cannot be read.
double process_start_since_boot() {
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = 0;
    // The command name (field 2) is in parentheses and may hold spaces; count from its end.
    char* p = nullptr;
    for (char* q = buffer; *q; ++q)
        if (*q == ')')
            p = q;
    if (!p)
        return -1;
    unsigned long long start_ticks = 0;
    int field = 2;
    for (char* token = p + 1; *token; ++token) {
        if (*token != ' ')
            continue;
        ++field;
        if (field == 22) {
            if (std::sscanf(token + 1, "%llu", &start_ticks) != 1)
                return -1;
            return double(start_ticks) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

} // namespace

uint64_t tick_count_ms() {
    return static_cast<uint64_t>(read_ns(CLOCK_MONOTONIC) / 1000000);
}

double tick_count_seconds() {
    return tick_count_ms() / 1000.0;
}

int64_t performance_counter() {
    return read_ns(CLOCK_MONOTONIC);
}

int64_t wall_clock_ns() {
    return read_ns(CLOCK_REALTIME);
}

double process_uptime_seconds() {
    // CLOCK_BOOTTIME is the clock /proc's start time counts on.
    static const double started = [] {
        const double since_boot = process_start_since_boot();
        return since_boot >= 0 ? since_boot : read_ns(CLOCK_BOOTTIME) / 1e9;
    }();
    return read_ns(CLOCK_BOOTTIME) / 1e9 - started;
}

std::tm* utc_time(const int64_t* time, std::tm* out) {
    if (!time || *time < 0 || *time > 32536799999)
        return nullptr;
    const time_t t = static_cast<time_t>(*time);
    std::tm converted;
    if (!gmtime_r(&t, &converted))
        return nullptr;
    *out = converted;
    return out;
}

tick_clock& system_tick_clock() {
    static monotonic_tick_clock clock;
    return clock;
}
