// The main loop on the headless backend: turn order, wake coalescing, the loop messages, nested
// loops, timed work and painting only when nothing else is queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/concurrency/work_queue.h"
#include "platform/loop/message_queue.h"
#include "platform/start/main_loop.h"
#include "platform/support/platform_test_support.h"

namespace {

// The base fixture starts a fresh platform for each test on a manual clock, so timeouts fall due
// only when a test advances that clock.
class main_loop : public headless_platform {};

TEST_F(main_loop, hundred_posts_from_a_worker_wake_the_loop_once_and_run_in_order) {
    // Clears what start-up queued, so that the message count below reflects the worker's posts
    // alone.
    pump();
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            px_set_timeout([&ran, i] { ran.push_back(i); }, 0);
    });
    worker.join();
    // The first post queues a wake message and the other 99 find it still pending, so one message
    // stands for the whole batch. The join above makes this count final.
    EXPECT_EQ(loop_thread_message_count(), 1u);
    pump();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[i], i);
}

TEST_F(main_loop, a_worker_post_wakes_a_sleeping_loop) {
    pump();
    std::vector<int> ran;
    std::thread worker([&] {
        px_set_timeout(
            [&] {
                ran.push_back(1);
                px_post_thread_message(PX_WM_EXIT_LOOP, 0);
            },
            0);
    });
    // The worker may post before or after the loop goes to sleep; both orders must end here. No
    // exit code is stored, hence the -1 below.
    const int code = px_run_message_loop();
    worker.join();
    EXPECT_EQ(code, -1);
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(main_loop, a_nested_loop_continues_the_batch_without_running_an_item_twice) {
    pump();
    std::vector<std::string> order;
    int nested_code = 0;
    px_set_timeout(
        [&] {
            order.push_back("A begins");
            // B and C belong to the same batch as this item, which is still running. The nested
            // loop must take them over from here, and must not start A again.
            nested_code = px_run_message_loop();
            order.push_back("A ends");
        },
        0);
    px_set_timeout([&] { order.push_back("B"); }, 0);
    px_set_timeout(
        [&] {
            order.push_back("C");
            // The code has to be stored before the exit message, because the loop returns as soon
            // as it takes the exit. That exit ends just the nested loop, after which A resumes.
            px_post_thread_message(PX_WM_SET_EXIT_CODE, 5);
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
        },
        0);
    pump();
    EXPECT_EQ(order, (std::vector<std::string>{"A begins", "B", "C", "A ends"}));
    EXPECT_EQ(nested_code, 5);
}

TEST_F(main_loop, a_second_wake_in_one_turn_runs_the_queue_after_the_mouse_move_flush) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    pump();
    log.clear();
    px_headless_motion(window, {10, 10});
    px_set_timeout(
        [&] {
            log.lines.push_back("X");
            // Posted while the queue is being run, Y needs a second wake. It must not join the
            // current run, or it would come ahead of the window events caused by the motion.
            px_set_timeout([&] { log.lines.push_back("Y"); }, 0);
        },
        0);
    pump();
    const std::vector<std::string> expected{"X", "event 3", "event 3", "Y"};
    ASSERT_GE(log.lines.size(), expected.size());
    // Only the first four lines are compared, since other entries may follow them in the log.
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 4), expected);
}

TEST_F(main_loop, exit_code_is_minus_one_unless_one_was_stored) {
    struct case_t {
        std::vector<std::pair<uint32_t, intptr_t>> messages;
        int code;
    };
    // The last code stored wins, so 7 followed by 3 gives 3. A plain exit or a quit without a
    // stored code gives -1.
    const case_t cases[] = {
        {{{PX_WM_EXIT_LOOP, 0}}, -1},
        {{{PX_WM_SET_EXIT_CODE, 7}, {PX_WM_EXIT_LOOP, 0}}, 7},
        {{{PX_WM_SET_EXIT_CODE, 7}, {PX_WM_SET_EXIT_CODE, 3}, {PX_WM_EXIT_LOOP, 0}}, 3},
        {{{PX_WM_QUIT, 0}}, -1},
    };
    for (const case_t& c : cases) {
        // Restarting the platform keeps a stored code or a quit from reaching the next case.
        start(px_headless_config{});
        for (auto [message, wparam] : c.messages)
            px_post_thread_message(message, wparam);
        EXPECT_EQ(px_run_message_loop(), c.code);
    }
}

TEST_F(main_loop, quit_in_a_nested_loop_ends_the_enclosing_loop_too) {
    pump();
    int nested_code = 0;
    bool after_nested = false;
    bool later_item_ran = false;
    px_set_timeout(
        [&] {
            nested_code = px_run_message_loop();
            after_nested = true;
        },
        0);
    px_set_timeout([] { px_quit(); }, 0);
    px_set_timeout([&] { later_item_ran = true; }, 1);
    // Makes the 1 ms item due before the loop starts. A quit must not discard it: it still has to
    // run before the outer loop returns.
    clock.advance(5);
    EXPECT_EQ(px_run_message_loop(), -1);
    EXPECT_EQ(nested_code, -1);
    EXPECT_TRUE(after_nested);
    EXPECT_TRUE(later_item_ran);
}

TEST_F(main_loop, timed_work_runs_when_due_with_or_without_a_window) {
    for (const bool with_window : {true, false}) {
        start(px_headless_config{});
        // Each pass takes a new log from the fixture, because the next start() shuts down the
        // platform with this pass's window possibly still open, and its handler then writes to its
        // log.
        handler_log& log = new_log();
        if (with_window) {
            ASSERT_NE(open_window(log), nullptr);
        }
        pump();
        bool ran = false;
        px_set_timeout([&] { ran = true; }, 300);
        // Lets the loop see the new item and arm its timer. At 299 ms the item must still wait;
        // one more millisecond reaches its 300.
        pump();
        clock.advance(299);
        pump();
        EXPECT_FALSE(ran) << with_window;
        clock.advance(1);
        // The loop's own timer, armed whatever windows exist, makes the queue run.
        EXPECT_TRUE(loop_message_waiting()) << with_window;
        pump();
        EXPECT_TRUE(ran) << with_window;
    }
}

TEST_F(main_loop, the_timer_is_rearmed_with_the_earliest_due_item) {
    pump();
    std::vector<int> ran;
    px_set_timeout([&] { ran.push_back(500); }, 500);
    pump();
    // The timer is already set for 500 ms and has to be brought forward, or nothing would run at
    // 100. After that run it must be set again for the remaining item, due 400 ms later.
    px_set_timeout([&] { ran.push_back(100); }, 100);
    pump();
    clock.advance(100);
    pump();
    EXPECT_EQ(ran, std::vector<int>{100});
    clock.advance(400);
    pump();
    EXPECT_EQ(ran, (std::vector<int>{100, 500}));
}

TEST_F(main_loop, timed_work_keeps_running_inside_a_modal_loop_opened_by_a_timer) {
    pump();
    bool in_modal_loop = false;
    bool second_ran_in_modal_loop = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // Only if the timed item never runs: ends the modal loop so that the test fails instead of hanging.
    std::thread safety_net([&] {
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting too, so a finish that comes before this thread
        // gets here is not missed.
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
    });
    px_set_timeout(
        [&] {
            second_ran_in_modal_loop = in_modal_loop;
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
        },
        500);
    px_set_timeout(
        [&] {
            // Moves the clock from 100 to 500 while this item is still running, so the other timed
            // item falls due inside the modal loop and needs a further run of the queue there.
            clock.advance(400);
            in_modal_loop = true;
            px_run_message_loop();
            in_modal_loop = false;
        },
        100);
    // Due with the first: the modal loop's first run finishes this batch and takes nothing new.
    px_set_timeout([] {}, 100);
    pump();
    clock.advance(100);
    pump();
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the change cannot slip in between the other thread's test of
        // the flag and its wait.
        finished = true;
    }
    changed.notify_all();
    safety_net.join();
    EXPECT_TRUE(second_ran_in_modal_loop);
}

TEST_F(main_loop, paint_waits_until_nothing_else_is_queued) {
    // Without frame pacing an invalidation is painted at the next chance.
    px_headless_config config;
    config.composition = false;
    start(config);
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    pump();
    log.clear();
    // Invalidated first but expected last: the posted work and both key events go ahead of the
    // paint, and the work runs before the keys although it was posted between them.
    px_invalidate_rect(window, 0, 0, 10, 10);
    px_headless_key(window, 'a', true, 0);
    px_set_timeout([&] { log.lines.push_back("work"); }, 0);
    px_headless_key(window, 'a', false, 0);
    pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"work", "event 0", "event 0", "paint"}));
}

TEST_F(main_loop, input_that_invalidates_is_painted_once_after_all_of_it) {
    px_headless_config config;
    config.composition = false;
    start(config);
    handler_log& log = new_log();
    // Borrowed from the window, which owns the handler; valid only while the window exists.
    recording_handler* handler = nullptr;
    px_window_t* window = open_window(log, 200, 100, rgba8{0xFF000000}, 0, nullptr, &handler);
    px_show_window(window);
    pump();
    log.clear();
    handler->on_event = [&](px_event_t& event) {
        if (event.kind == px_event_key)
            px_invalidate_rect(window, 0, 0, 5, 5);
    };
    px_invalidate_rect(window, 0, 0, 10, 10);
    px_headless_key(window, 'b', true, 0);
    px_headless_key(window, 'c', true, 0);
    pump();
    // Both keys first, then one paint of everything invalidated.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"event 0", "event 0", "paint"}));
}

TEST_F(main_loop, loop_sources_are_served_every_turn_and_wake_the_wait) {
    pump();
    int fds[2];
    // The source is called even on turns when the pipe is empty. With a blocking descriptor the
    // read would then stall the loop; here it returns -1 and is skipped.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    int served = 0;
    std::string received;
    const int id = px_add_loop_source(fds[0], [&] {
        ++served;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, size_t(n));
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
        }
    });
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "hi", 2), 2); });
    px_run_message_loop();
    writer.join();
    EXPECT_EQ(received, "hi");
    EXPECT_GE(served, 1);
    // Removed before the descriptors are closed, so the loop does not go on watching a closed or
    // reused number.
    px_remove_loop_source(id);
    const int before = served;
    pump();
    EXPECT_EQ(served, before);
    close(fds[0]);
    close(fds[1]);
}

// Agrees to every quit request at once and counts them.
class session_end : public px_application_event_handler {
public:
    bool may_end_session() override { return true; }
    void quit_request(std::function<void(bool)> reply) override {
        ++requests;
        reply(true);
    }
    void new_connection(px_ipc_connection*) override {}
    int requests = 0;
};

TEST_F(main_loop, a_session_end_signal_asks_the_application_or_ends_the_loop) {
    session_end application;
    px_set_application_event_handler(&application);
    pump();
    // With a handler registered, the signal becomes one quit request and the loop carries on, even
    // though the reply is yes. Without one, the SIGTERM below ends the loop.
    raise(SIGHUP);
    EXPECT_TRUE(pump());
    EXPECT_EQ(application.requests, 1);
    // Also needed because the handler is a local object that is gone before the fixture shuts the
    // platform down.
    px_set_application_event_handler(nullptr);
    raise(SIGTERM);
    EXPECT_FALSE(pump());
}

} // namespace

TEST_F(main_loop, a_nested_loop_runs_work_timers_deferred_calls_and_layout_while_it_waits) {
    handler_log& owner = new_log();
    handler_log& other = new_log();
    ASSERT_NE(open_window(owner), nullptr);
    ASSERT_NE(open_window(other), nullptr);
    pump();
    const int frames_before = other.layout_frames;
    std::vector<std::string> ran;
    px_set_timeout([&] { ran.push_back("timer"); }, 100);
    pump();
    std::atomic<bool> finished = false;
    std::thread safety_net([&] {
        // Gives up after 500 waits of 10 ms, about five seconds, but notices an earlier finish
        // within one wait.
        for (int i = 0; i < 500 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
    });
    px_post_deferred([&] {
        ran.push_back("deferred");
        // The timer becomes due only through this call, which fixes its place after the deferred
        // entry. The work item comes first although it is posted last.
        clock.advance(100);
    });
    px_main_queue.post([&] { ran.push_back("work"); });
    const bool completed =
        px_run_nested_loop([&] { return ran.size() == 3 && other.layout_frames > frames_before; });
    finished = true;
    safety_net.join();
    EXPECT_TRUE(completed);
    EXPECT_EQ(ran, (std::vector<std::string>{"work", "deferred", "timer"}));
    EXPECT_GT(other.layout_frames, frames_before);
    EXPECT_GT(owner.layout_frames, 0);
}

TEST_F(main_loop, an_exit_taken_by_a_nested_loop_ends_the_enclosing_loop_with_its_code) {
    pump();
    bool nested_completed = true;
    px_set_timeout(
        [&] {
            px_post_thread_message(PX_WM_SET_EXIT_CODE, 7);
            px_post_thread_message(PX_WM_EXIT_LOOP, 0);
            // The condition never holds, so the exit posted above is what ends this loop, and it
            // reports false. Unlike a nested px_run_message_loop, it passes the exit on, and the
            // outer loop returns 7.
            nested_completed = px_run_nested_loop([] { return false; });
        },
        0);
    EXPECT_EQ(px_run_message_loop(), 7);
    EXPECT_FALSE(nested_completed);
}
