// The clone's worker and watcher threads against the service on the main queue: cancels and the
// tab closing while git runs, with deliveries racing both.
#include "corvane/browse/clone/clone_service.h"

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "support/delivery_pump.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using test_support::pump_until;

// Runs a git that prints without end and stops it in two ways: by a cancel effect, three times on
// one service, and by destroying a second service while its clone runs. Output and results reach
// the callbacks when the runner drains the main queue, so the test has to pump it to see anything.
// A cancelled clone gives one result, a closed one none.
TEST(clone_service_concurrency, cancel_and_close_while_git_talks) {
    test_support::temp_dir folder;
    // Prints steadily until killed.
    test_support::write_script(folder / "git", "while :; do echo progress; sleep 0.01; done\n");
    git_process_settings settings;
    settings.git_binary = folder / "git";
    work_queue main_queue;
    manual_queue_runner runner(main_queue);

    int results = 0;
    std::string last_message;
    clone_effect begin;
    begin.url = "https://host/r.git";
    begin.directory = folder / "target";
    size_t outputs = 0;
    begin.on_output = [&](const std::string&) { ++outputs; };
    begin.on_result = [&](const operation_result& result) {
        ++results;
        last_message = result.message;
    };
    clone_effect cancel;
    cancel.kind = clone_effect::cancel;

    clone_service service(main_queue, &settings);
    for (int round = 0; round < 3; ++round) {
        service.apply(begin);
        ASSERT_TRUE(pump_until(runner, [&] { return outputs > 0; }));
        outputs = 0;
        service.apply(cancel);
        // The count has to reach round + 1, so a cancelled clone's result is in before the next
        // begin.
        ASSERT_TRUE(pump_until(runner, [&] { return results == round + 1; }));
        EXPECT_EQ(last_message, "Clone Cancelled");
    }
    {
        clone_service closing(main_queue, &settings);
        closing.apply(begin);
        // Output has arrived, so the scope's end destroys the service while git is still printing.
        ASSERT_TRUE(pump_until(runner, [&] { return outputs > 0; }));
    }
    // Runs what the destroyed service left on the queue; a late result would raise the count to 4.
    runner.run_until_idle();
    EXPECT_EQ(results, 3);
}

} // namespace
