// Paints per second over periods of at least one second, and paints slower than one 60 Hz frame.
#include "platform/loop/frame_stats.h"
#include "core/concurrency/thread.h"
#include "platform/log_text.h"

#include <cmath>
#include <ctime>
#include <optional>
#include <sstream>

namespace {

// Times paints and logs their rate and any slow ones. mark_frame_start must run before each paint
// and log_frame_time after it, both on the main thread, since they share the unlocked variables
// below. Counts and durations gather until a period has lasted a second, then one line is logged
// and the next paint opens a new period.
std::int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

frame_clock_function frame_clock = monotonic_nanoseconds;
bool log_fps = false;

std::int64_t paint_start = 0;
std::int64_t paint_count = 0;
double time_sum = 0;
// Empty between a report and the next logged paint.
std::optional<std::int64_t> period_start;

double seconds_between(std::int64_t from, std::int64_t to) {
    return static_cast<double>(to - from) / 1e9;
}

} // namespace

void set_log_fps(bool on) {
    log_fps = on;
}

void set_frame_clock(frame_clock_function clock) {
    // Null restores the monotonic clock.
    frame_clock = clock ? clock : monotonic_nanoseconds;
}

void mark_frame_start() {
    assert_main_thread();
    paint_start = frame_clock();
}

void log_frame_time() {
    assert_main_thread();
    if (!log_fps)
        return;
    const std::int64_t now = frame_clock();
    ++paint_count;
    const double d = seconds_between(paint_start, now);
    time_sum += d;
    if (!period_start) {
        // The paint that opens a period stays counted in it.
        period_start = now;
        time_sum = 0;
    } else if (const double f = seconds_between(*period_start, now); f >= 1) {
        std::ostringstream line;
        // Rounded to one decimal: 61 paints in 1.02 seconds give 598 / 10 = 59.8.
        line << "fps: " << std::round(10.0 * static_cast<double>(paint_count) / f) / 10
             << " average: " << std::round(1000.0 * time_sum / static_cast<double>(paint_count)) << "ms";
        log_text(line.str());
        paint_count = 0;
        time_sum = 0;
        period_start.reset();
    }
    // Tested for each logged paint, whether or not a period ended; the limit is 1/60 second.
    if (d > 0.016666666666666666) {
        std::ostringstream line;
        line << "Frame time exceeded 60hz: " << std::round(1000.0 * d) << "ms";
        log_text(line.str());
    }
}
