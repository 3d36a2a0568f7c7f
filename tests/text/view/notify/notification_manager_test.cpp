/*
 * Drives a notification manager by hand on one thread to pin down when a reported error becomes a
 * message box. make() gives the manager a box callback that appends to a shared record; a report
 * queues that callback, and drain() runs the queue, then returns and empties the record. Whether a
 * repeat is suppressed depends on the manual clock, so the tests move it between reports. Status
 * texts take a shorter path and reach their callback without a drain.
 */
#include "text/view/notify/notification_manager.h"

#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "support/log_capture.h"
#include "text/view/notify/error_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A main queue the test drains by hand, on a clock it moves by hand, and a message box that
// records what it was asked to show.
class notification_manager_test : public ::testing::Test {
protected:
    std::unique_ptr<NotificationManager> make(bool silent) {
        // The callback captures the fixture, not the manager, so a box that is still queued can
        // run after its manager is destroyed.
        return std::make_unique<NotificationManager>(
            silent, queue, [this](const std::string& text) { shown.push_back(text); });
    }
    std::vector<std::string> drain() {
        runner.run_until_idle();
        return std::exchange(shown, {});
    }

    // Declaration order matters: the queue is built on the clock and the runner on the queue, and
    // they are destroyed in reverse.
    manual_tick_clock clock{50000};
    work_queue queue{clock};
    manual_queue_runner runner{queue};
    std::vector<std::string> shown;
};

TEST_F(notification_manager_test, a_repeated_error_shows_once_within_two_seconds_and_logs_each_time) {
    auto manager = make(false);
    test_support::log_capture log;
    manager->errorMessage("Error trying to parse settings: x");
    clock.advance(1999);
    manager->errorMessage("Error trying to parse settings: x");
    EXPECT_EQ(drain(), (std::vector<std::string>{"Error trying to parse settings: x"}));
    EXPECT_EQ(log.count_starting_with("error: Error trying to parse settings: x"), 2);

    // Two seconds after it was shown (not after the repeat) it shows again.
    clock.advance(1);
    // The window counts from the first report at 50000, although its box was drained at 51999. The
    // repeat at 51999 falls inside it and does not extend it; at 52000 the full 2000 have passed.
    manager->errorMessage("Error trying to parse settings: x");
    EXPECT_EQ(drain(), (std::vector<std::string>{"Error trying to parse settings: x"}));
}

TEST_F(notification_manager_test, a_different_error_shows_at_once) {
    auto manager = make(false);
    manager->errorMessage("first");
    manager->errorMessage("second");
    manager->errorMessage("first");
    // The clock never moves here, yet the second "first" still shows: a repeat is compared with
    // the latest error, not with every recent one.
    EXPECT_EQ(drain(), (std::vector<std::string>{"first", "second", "first"}));
}

TEST_F(notification_manager_test, a_silent_manager_only_logs) {
    auto manager = make(true);
    test_support::log_capture log;
    manager->errorMessage("quiet");
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(log.contains("error: quiet"));
}

TEST_F(notification_manager_test, a_box_still_queued_outlives_its_manager) {
    auto manager = make(false);
    manager->errorMessage("late");
    manager.reset();
    EXPECT_EQ(drain(), (std::vector<std::string>{"late"}));
}

TEST_F(notification_manager_test, status_texts_reach_the_callback_and_the_process_target_is_the_new_manager) {
    auto manager = make(false);
    std::vector<std::string> statuses;
    manager->statusMessage("before any callback");
    manager->set_status_callback([&](const std::string& text) { statuses.push_back(text); });
    manager->statusMessage("Copied 3 characters");
    EXPECT_EQ(manager->last_status(), "Copied 3 characters");
    // The text sent before the callback was set is not replayed to it.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Copied 3 characters"}));

    {
        std::unique_ptr<NotificationManager> process = new_notification_manager(true);
        EXPECT_EQ(process_notification_target(), process.get());
    }
    // Destroying the process's manager clears the target, and the other manager, still alive here,
    // does not take its place.
    EXPECT_EQ(process_notification_target(), nullptr);
}

} // namespace
