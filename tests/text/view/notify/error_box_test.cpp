// The process's notification manager on the headless platform: an error reported off the main
// thread becomes one error box, shown when the main loop runs.
#include "text/view/notify/error_box.h"

#include "platform/px_dialog.h"
#include "platform/support/platform_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class error_box_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        px_headless_clear_dialogs();
    }
    // The dialog record outlives a single test, so it is cleared on both sides of each one;
    // otherwise a box from here could be counted elsewhere.
    void TearDown() override {
        px_headless_clear_dialogs();
        headless_platform::TearDown();
    }
};

TEST_F(error_box_test, an_error_from_a_worker_shows_one_error_box_on_the_main_loop) {
    test_support::log_capture log;
    std::unique_ptr<NotificationManager> manager = new_notification_manager(false);
    px_headless_dialog_answer ok;
    ok.button = 0;
    // The answer is queued before anything can open a box, so the box finds it waiting when the
    // loop runs.
    px_headless_queue_dialog_answer(ok);
    std::thread worker([] {
        process_notification_target()->errorMessage("Error loading colour scheme");
        process_notification_target()->errorMessage("Error loading colour scheme");
    });
    // After the join both reports are complete but the main loop has not run, so an empty list
    // proves that the worker itself showed nothing.
    worker.join();
    EXPECT_TRUE(px_headless_dialogs_shown().empty());
    pump();
    const std::vector<px_dialog_box>& shown = px_headless_dialogs_shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, px_dialog_kind::error);
    EXPECT_EQ(shown[0].text, "Error loading colour scheme");
    // Merging repeats affects the box alone: two reports leave two log lines.
    EXPECT_EQ(log.count_starting_with("error: Error loading colour scheme"), 2);
}

} // namespace
