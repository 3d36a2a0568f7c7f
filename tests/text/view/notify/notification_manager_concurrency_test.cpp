// Errors reported from many threads at once while the main thread drains its queue: one box per
// distinct burst, every report logged, every box shown on the draining thread.
#include "text/view/notify/notification_manager.h"

#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(notification_manager_concurrency, reports_from_many_threads_show_once_on_the_main_thread) {
    manual_tick_clock clock{50000};
    work_queue queue{clock};
    manual_queue_runner runner{queue};
    std::vector<std::string> shown;
    std::vector<std::thread::id> shown_on;
    NotificationManager manager(false, queue, [&](const std::string& text) {
        shown.push_back(text);
        shown_on.push_back(std::this_thread::get_id());
    });
    test_support::log_capture log;

    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int repeat = 0; repeat < 50; ++repeat)
                manager.errorMessage("Error loading syntax file");
            running.fetch_sub(1);
        });
    // The main thread drains while the reports arrive.
    while (running.load() > 0)
        runner.run_until_idle();
    for (std::thread& thread : threads)
        thread.join();
    runner.run_until_idle();

    EXPECT_EQ(shown, (std::vector<std::string>{"Error loading syntax file"}));
    for (const std::thread::id& id : shown_on)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(log.count_starting_with("error: Error loading syntax file"), 200);
}

} // namespace
