// Inside the platform layer: the loop's timer, a timerfd armed for the main work queue's next due
// item on the main queue's clock.
#pragma once

#include <cstdint>

// Creates the timerfd; false when it cannot be made. Closing it disarms the timer.
bool loop_timer_open();
void loop_timer_close();
int loop_timer_fd();

// Arms the timer for a tick of the main queue's clock (0 disarms it). When it is due the loop runs
// the main work queue.
void loop_arm_timer(int64_t due_tick);
int64_t loop_timer_due();
bool loop_timer_is_due();
// Disarms a due timer; false when it was not due.
bool take_due_loop_timer();
// The timerfd fired: reads it, and arms it again when the tick is not due yet on our clock (a test
// clock runs behind the system's).
void loop_timer_fired();
