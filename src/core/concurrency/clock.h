// The program's clocks: the millisecond tick clock of every due time, a performance counter,
// wall-clock time, process uptime and UTC calendar conversion.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// Milliseconds since the system started (monotonic, never wraps).
uint64_t tick_count_ms();
double tick_count_seconds();

// Nanoseconds of a monotonic counter; divide a difference by performance_frequency for seconds.
int64_t performance_counter();
inline constexpr double performance_frequency = 1e9;

// Nanoseconds since 1970-01-01 00:00:00 UTC.
int64_t wall_clock_ns();
double process_uptime_seconds();

// Broken-down UTC of seconds since 1970; null (out untouched) below 0 or above 32536799999
// (3001-01-19 07:59:59 UTC).
std::tm* utc_time(const int64_t* time, std::tm* out);

// The source of due ticks for work queues and timers, so that tests can drive time by hand.
class tick_clock {
public:
    virtual ~tick_clock() = default;
    virtual int64_t now_ms() = 0;
};

// tick_count_ms().
tick_clock& system_tick_clock();

// Time moves only when the test says so.
class manual_tick_clock : public tick_clock {
public:
    explicit manual_tick_clock(int64_t start_ms = 1000) : now_(start_ms) {}
    int64_t now_ms() override { return now_.load(std::memory_order_acquire); }
    void advance(int64_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
    void set(int64_t ms) { now_.store(ms, std::memory_order_release); }

private:
    std::atomic<int64_t> now_;
};
