// Frame-time statistics of window painting, logged when the "log_fps" setting is on.
#pragma once

#include <cstdint>

// Called when a paint begins and when it ends (main thread).
void mark_frame_start();
void log_frame_time();

// The "log_fps" setting.
void set_log_fps(bool on);

// The clock the statistics read, in nanoseconds; tests replace it (null restores the monotonic clock).
// A plain function: a clock with no state of its own; tests pass their own.
using frame_clock_function = std::int64_t (*)();
void set_frame_clock(frame_clock_function clock);
