// A tab's rescan, read, command or signature check whose result cannot be handed back to the
// delivery queue for lack of memory: the tab still hears that the work ended (failed, out of
// memory), once there is memory for that, and the next work of the same kind runs as usual.
#include "corvane/app/out_of_memory/delivery_queue_pressure.h"
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/operations/operations/exec_operation.h"
#include "corvane/operations/operations/verify_signature_operation.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::failing_allocations;
using test_support::source_harness;

using delivered_result = std::optional<operation_result>;

// Hands a command's result over when it finished.
struct finished_events final : run_command_events {
    explicit finished_events(delivered_result& into) : result(into) {}
    void started() override {}
    void output(const std::string&) override {}
    void finished(const operation_result& finished_with) override { result = finished_with; }
    delivered_result& result;
};

// One kind of work a tab hands to the source: the thread it runs on and how it is asked for.
struct work_kind {
    const char* name;
    const char* thread;
    std::function<void(source_harness&, const test_support::git_repository&, delivered_result&)> ask;
};

const work_kind kinds[] = {
    {"rescan", "git_queue",
     [](source_harness& harness, const test_support::git_repository&, delivered_result& into) {
         harness.source->rescan(
             3, [&into](const operation_result& result, ostrel::repository_snapshot&&) { into = result; });
     }},
    {"read", "read_queue",
     [](source_harness& harness, const test_support::git_repository& repo, delivered_result& into) {
         harness.source->load_commit(
             test_support::id_of(repo, "HEAD"),
             [&into](const operation_result& result, const commit&) { into = result; });
     }},
    // What the command's listener hears when it finished.
    {"command", "git_queue",
     [](source_harness& harness, const test_support::git_repository&, delivered_result& into) {
         harness.source->queue_command(std::make_unique<exec_operation>(
             std::vector<std::string>{"git", "--version"}, std::vector<environment_variable>{},
             harness.settings, std::make_unique<finished_events>(into)));
     }},
    // A check answers with a status and a text (for this unsigned commit: no response); one that
    // could not be made for lack of memory says so in the text.
    {"signature check", "git_queue",
     [](source_harness& harness, const test_support::git_repository& repo, delivered_result& into) {
         harness.source->verify_signature(
             test_support::id_of(repo, "HEAD"),
             [&into](std::pair<ostrel::signature_verify_status, std::string>&& answer) {
                 into = operation_result{answer.second != out_of_memory_text, answer.second};
             });
     }},
};

class hand_back_out_of_memory : public test_support::one_commit_with_quiet_log {
protected:
    // Asks for the work and pumps until it was delivered; nothing when it never was.
    delivered_result run(const work_kind& kind, source_harness& harness) {
        delivered_result delivered;
        kind.ask(harness, repo, delivered);
        if (!test_support::pump_until(harness.runner, [&] { return delivered.has_value(); }))
            return std::nullopt;
        return delivered;
    }
};

// The work itself fits; only the room its result (a command's start, first) needs in the delivery
// queue does not. The queue, emptied once the source's threads are idle (the pack release armed
// after the first rescan is the last thing they post), is filled to its capacity (which grows by
// doubling from 8 entries), so that the hand-back must grow it by megabytes while the work asks for
// far less. Draining the queue makes room again.
TEST_F(hand_back_out_of_memory, a_result_without_room_in_the_delivery_queue_is_delivered_as_failed) {
    for (const work_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        source_harness harness(repo);
        harness.rescan();
        ASSERT_TRUE(test_support::fill_delivery_queue_once_idle(harness));
        delivered_result delivered;
        {
            failing_allocations low(kind.thread, 2 << 20);
            kind.ask(harness, repo, delivered);
            ASSERT_TRUE(
                test_support::wait_without_pumping([] { return test_support::failed_allocations() > 0; }));
            ASSERT_TRUE(test_support::pump_until(harness.runner, [&] { return delivered.has_value(); }))
                << "the result was never delivered";
        }
        EXPECT_FALSE(delivered->success);
        EXPECT_EQ(delivered->message, out_of_memory_text);

        const delivered_result next = run(kind, harness);
        ASSERT_TRUE(next) << "the next one was never delivered";
        EXPECT_TRUE(next->success) << next->message;
    }
}

// No allocation of the work's thread succeeds, neither the work's nor its failure's hand-back: the
// failure arrives once the memory is back, and nothing ended the program meanwhile.
TEST_F(hand_back_out_of_memory, work_that_finds_no_memory_at_all_is_delivered_as_failed_once_memory_is_back) {
    for (const work_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        source_harness harness(repo);
        harness.rescan();
        delivered_result delivered;
        {
            failing_allocations none(kind.thread, 1);
            kind.ask(harness, repo, delivered);
            // Whether the failure arrives while nothing can be allocated is the source's affair.
            test_support::pump_until(
                harness.runner, [&] { return delivered.has_value(); }, 200);
            EXPECT_GT(test_support::failed_allocations(), 0u);
        }
        ASSERT_TRUE(test_support::pump_until(harness.runner, [&] { return delivered.has_value(); }))
            << "the failure was never delivered";
        EXPECT_FALSE(delivered->success);
        EXPECT_EQ(delivered->message, out_of_memory_text);

        const delivered_result next = run(kind, harness);
        ASSERT_TRUE(next) << "the next one was never delivered";
        EXPECT_TRUE(next->success) << next->message;
    }
}

} // namespace
