// The loop's timer for the main work queue's timed items.
#include "platform/loop/loop_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/state/platform_state.h"

namespace {

// Main thread only.
int timer_fd = -1;
// The tick the timer is armed for, on the px_now_ms clock; 0 means disarmed.
int64_t timer_due = 0;

void arm_timer_fd() {
    if (timer_fd < 0)
        return;
    itimerspec spec{};
    if (timer_due != 0) {
        const int64_t remaining = timer_due - px_now_ms();
        if (remaining <= 0) {
            // An all-zero it_value would disarm the timerfd, so an overdue tick asks for the
            // shortest delay instead.
            spec.it_value.tv_nsec = 1;
        } else {
            spec.it_value.tv_sec = remaining / 1000;
            // With 2500 ms remaining this gives 2 s and 500000000 ns; tv_nsec must stay below one
            // second.
            spec.it_value.tv_nsec = (remaining % 1000) * 1000000;
        }
    }
    timerfd_settime(timer_fd, 0, &spec, nullptr);
}

} // namespace

bool loop_timer_open() {
    timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    return timer_fd >= 0;
}

void loop_timer_close() {
    if (timer_fd >= 0)
        close(timer_fd);
    timer_fd = -1;
    timer_due = 0;
}

int loop_timer_fd() {
    return timer_fd;
}

void loop_arm_timer(int64_t due_tick) {
    timer_due = due_tick;
    arm_timer_fd();
}

int64_t loop_timer_due() {
    return timer_due;
}

bool loop_timer_is_due() {
    return timer_due != 0 && px_now_ms() >= timer_due;
}

bool take_due_loop_timer() {
    if (!loop_timer_is_due())
        return false;
    timer_due = 0;
    return true;
}

void loop_timer_fired() {
    uint64_t value;
    // Reads until the non-blocking descriptor has nothing left; an unread expiry would make the
    // next wait return at once.
    while (read(timer_fd, &value, sizeof value) > 0) {
    }
    // A tick that is already due stays in timer_due for take_due_loop_timer.
    if (timer_due != 0 && !loop_timer_is_due())
        arm_timer_fd();
}
