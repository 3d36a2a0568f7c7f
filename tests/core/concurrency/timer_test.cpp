// Timeouts on a work queue driven by a manual clock.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/timer.h"

#include <gtest/gtest.h>

namespace {

// Checks timeouts on a work queue whose time moves only when a test advances the manual clock, so
// nothing sleeps. The queue is built on the clock, and the runner and timer scheduler on the
// queue, which fixes the order of the members. advance_and_run moves the clock first and then runs
// whatever has become due.
struct timer_fixture : testing::Test {
    manual_tick_clock clock{1000};
    work_queue queue{clock};
    manual_queue_runner runner{queue};
    work_queue_timer_scheduler timers{queue};

    void advance_and_run(int64_t ms) {
        clock.advance(ms);
        runner.run_until_idle();
    }
};

using timer = timer_fixture;

TEST_F(timer, timeout_fires_once_at_its_due_time) {
    int fired = 0;
    timers.set_timeout([&] { ++fired; }, 50);
    // The clock starts at 1000, so the timeout is due at 1050: nothing may fire at 1049.
    advance_and_run(49);
    EXPECT_EQ(fired, 0);
    advance_and_run(1);
    EXPECT_EQ(fired, 1);
    advance_and_run(1000);
    EXPECT_EQ(fired, 1);
}

TEST_F(timer, cancelled_timeout_never_fires) {
    int fired = 0;
    SP<ref_counted> handle = timers.set_cancellable_timeout([&] { ++fired; }, 20);
    timers.cancel_timeout(handle);
    // A second cancel of the same handle must be harmless.
    timers.cancel_timeout(handle);
    EXPECT_EQ(queue.size(), 1u) << "the item stays queued";
    advance_and_run(20);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(handle->ref_count(), 1) << "the queued item let go of the proxy";
}

TEST_F(timer, cancelling_after_firing_changes_nothing) {
    int fired = 0;
    SP<ref_counted> handle = timers.set_cancellable_timeout([&] { ++fired; }, 0);
    advance_and_run(0);
    EXPECT_EQ(fired, 1);
    timers.cancel_timeout(handle);
    advance_and_run(100);
    EXPECT_EQ(fired, 1);
}

TEST_F(timer, dropped_handle_still_fires_and_frees_the_proxy) {
    int fired = 0;
    weak_ref<ref_counted> watch;
    {
        SP<ref_counted> handle = timers.set_cancellable_timeout([&] { ++fired; }, 10);
        // A weak reference lets the test see when the proxy dies without keeping it alive.
        watch = weak_ref<ref_counted>(handle);
    }
    EXPECT_FALSE(watch.expired()) << "the queued item keeps the proxy alive";
    advance_and_run(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(timer, callable_may_cancel_its_own_handle_while_running) {
    int fired = 0;
    // Declared before the timeout is set, so that the callable can capture it by reference and
    // find it assigned by the time it runs.
    SP<ref_counted> handle;
    std::string captured = "kept alive during the call";
    handle = timers.set_cancellable_timeout(
        [&, captured] {
            timers.cancel_timeout(handle);
            // The callable's own captures are still valid after the cancel.
            EXPECT_EQ(captured, "kept alive during the call");
            ++fired;
        },
        5);
    advance_and_run(5);
    EXPECT_EQ(fired, 1);
}

TEST_F(timer, unrun_timeouts_are_released_with_the_queue) {
    weak_ref<ref_counted> watch;
    {
        manual_tick_clock local_clock;
        work_queue local_queue(local_clock);
        work_queue_timer_scheduler local_timers(local_queue);
        // The handle is destroyed before the queue, which leaves the queued item as the proxy's
        // last holder.
        SP<ref_counted> handle = local_timers.set_cancellable_timeout([] { FAIL() << "never runs"; }, 60000);
        watch = weak_ref<ref_counted>(handle);
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
