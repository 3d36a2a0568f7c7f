// A command whose finished cannot be handed back for lack of memory, and whose tab then closes:
// nobody waits for finished any more, so the command's thread stops waiting for memory, and the
// tab's close (which joins that thread) ends without memory coming back.
#include "corvane/app/out_of_memory/delivery_queue_pressure.h"
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/operations/operations/exec_operation.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::failing_allocations;
using test_support::source_harness;

struct heard_events final : run_command_events {
    explicit heard_events(std::vector<std::string>& into) : heard(into) {}
    void started() override { heard.push_back("started"); }
    void output(const std::string&) override { heard.push_back("output"); }
    void finished(const operation_result&) override { heard.push_back("finished"); }
    std::vector<std::string>& heard;
};

using cancelled_command_out_of_memory = test_support::one_commit_with_quiet_log;

// The delivery queue has room for the command's started and no more: its output and its finished
// must grow the queue by megabytes, which the command's thread cannot. Started still waits in the
// queue when the operation is freed, and is delivered afterwards to nobody.
TEST_F(cancelled_command_out_of_memory, a_closing_tab_ends_the_wait_of_a_finished_without_room) {
    source_harness harness(repo);
    harness.rescan();
    ASSERT_TRUE(test_support::fill_delivery_queue_once_idle(harness, 1));
    std::vector<std::string> heard;
    bool memory_had_to_come_back = false;
    {
        failing_allocations low("git_queue", 2 << 20);
        exec_operation* command = harness.source->queue_command(std::make_unique<exec_operation>(
            std::vector<std::string>{"git", "--version"}, std::vector<environment_variable>{},
            harness.settings, std::make_unique<heard_events>(heard)));
        // The output failed, then finished at least twice: the thread is waiting for memory.
        ASSERT_TRUE(
            test_support::wait_without_pumping([] { return test_support::failed_allocations() > 2; }));

        // The tab closes: it cancels its command, then its source joins the command's thread. A
        // thread still waiting would hang the close; the watchdog then gives the memory back (which
        // lets it end) and says so.
        std::atomic<bool> closed{false};
        std::thread watchdog([&] {
            if (!test_support::wait_without_pumping([&] { return closed.load(); })) {
                memory_had_to_come_back = true;
                test_support::stop_failing_allocations();
            }
        });
        command->cancel();
        harness.source.reset();
        closed = true;
        watchdog.join();
    }
    EXPECT_FALSE(memory_had_to_come_back) << "the command's thread waited for memory after its tab closed";
    harness.runner.run_until_idle();
    EXPECT_EQ(heard, std::vector<std::string>{});
}

} // namespace
