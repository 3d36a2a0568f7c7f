// Timeouts on the main queue and deferred calls, on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/support/platform_test_support.h"

namespace {

class timeouts : public headless_platform {};

TEST_F(timeouts, immediate_timeouts_run_in_posting_order_before_due_timed_ones) {
    pump();
    std::vector<std::string> ran;
    // The clock reaches 50 before the zero-delay functions are posted, so all three are ready in
    // one pump and only the queue's ranking decides: zero delay goes ahead of an older timeout
    // that is already due.
    px_set_timeout([&] { ran.push_back("timed"); }, 50);
    clock.advance(50);
    px_set_timeout([&] { ran.push_back("first"); }, 0);
    px_set_timeout([&] { ran.push_back("second"); }, 0);
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "timed"}));
}

TEST_F(timeouts, equal_due_times_run_in_posting_order_and_a_shorter_delay_first) {
    pump();
    std::vector<int> ran;
    px_set_timeout([&] { ran.push_back(1); }, 20);
    px_set_timeout([&] { ran.push_back(2); }, 20);
    // Posted last but due at 10, so it runs before the two due at 20, which keep their posting
    // order: 3, 1, 2.
    px_set_timeout([&] { ran.push_back(3); }, 10);
    pump();
    clock.advance(20);
    pump();
    EXPECT_EQ(ran, (std::vector<int>{3, 1, 2}));
}

TEST_F(timeouts, a_cancelled_timeout_never_runs_even_when_already_due) {
    pump();
    int calls = 0;
    SP<ref_counted> handle = px_set_cancellable_timeout([&] { ++calls; }, 10);
    // No pump follows the advance, so the cancel meets a timeout that is due but has not run.
    clock.advance(10);
    px_cancel_timeout(handle);
    pump();
    EXPECT_EQ(calls, 0);
    px_cancel_timeout(handle); // twice is harmless
    px_cancel_timeout(SP<ref_counted>());
}

TEST_F(timeouts, cancellable_timeouts_fire_once_and_cancelling_afterwards_changes_nothing) {
    pump();
    int calls = 0;
    SP<ref_counted> handle = px_set_cancellable_timeout([&] { ++calls; }, 0);
    pump();
    EXPECT_EQ(calls, 1);
    px_cancel_timeout(handle);
    pump();
    EXPECT_EQ(calls, 1);
    // A dropped handle does not cancel: the queued item keeps the timeout alive.
    px_set_cancellable_timeout([&] { ++calls; }, 5);
    clock.advance(5);
    pump();
    EXPECT_EQ(calls, 2);
}

TEST_F(timeouts, cancelling_destroys_what_the_function_captured) {
    pump();
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    // The lambda holds its own copy of the shared_ptr, so after the reset below the stored
    // function is the only owner. The clock never moves and the handle is still held at the end,
    // so the cancel itself has to release the capture.
    SP<ref_counted> handle = px_set_cancellable_timeout([captured] {}, 1000);
    captured.reset();
    EXPECT_FALSE(watch.expired());
    px_cancel_timeout(handle);
    EXPECT_TRUE(watch.expired());
}

TEST_F(timeouts, timeouts_posted_from_another_thread_run_on_the_main_thread) {
    pump();
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id ran_on;
    int function_calls = 0;
    std::thread worker([&] {
        px_set_timeout([&] { ran_on = std::this_thread::get_id(); }, 0);
        px_set_timeout_fn([](void* data) { ++*static_cast<int*>(data); }, &function_calls, 0);
    });
    // Joining first means both posts are finished, so a single pump has to find them.
    worker.join();
    pump();
    EXPECT_EQ(ran_on, main);
    EXPECT_EQ(function_calls, 1);
}

TEST_F(timeouts, deferred_calls_wait_for_open_dialogs_and_run_after_the_next_item) {
    pump();
    std::vector<std::string> ran;
    // A non-zero depth holds deferred calls back while ordinary items still run. Once it is zero
    // again, the waiting call comes after the next item, not before it.
    modal_dialog_depth = 1;
    px_post_deferred([&] { ran.push_back("deferred"); });
    px_set_timeout([&] { ran.push_back("item while dialog"); }, 0);
    pump();
    EXPECT_EQ(ran, std::vector<std::string>{"item while dialog"});
    modal_dialog_depth = 0;
    px_set_timeout([&] { ran.push_back("item"); }, 0);
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"item while dialog", "item", "deferred"}));
}

TEST_F(timeouts, a_deferred_call_posted_by_a_deferred_call_runs_in_the_same_pass) {
    std::vector<int> ran;
    px_post_deferred([&] {
        ran.push_back(1);
        px_post_deferred([&] { ran.push_back(3); });
    });
    px_post_deferred([&] { ran.push_back(2); });
    // Runs the queue directly, without a pump. The first call adds 3 behind the waiting 2, and the
    // pass goes on until that one has run too.
    px_run_deferred_calls();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    px_post_deferred([&] { ran.push_back(4); });
    // Drops the waiting 4 without running it, so the size stays at three.
    px_clear_deferred_calls();
    px_run_deferred_calls();
    EXPECT_EQ(ran.size(), 3u);
}

} // namespace
