// A tab's work that runs out of memory on the source's threads: that work ends with an error its
// caller hears on the delivery queue, and the source's threads and the work after it go on.
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/operations/operations/exec_operation.h"
#include "corvane/operations/source/source_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::failing_allocations;
using test_support::id_of;
using test_support::source_harness;

// Large requests fail; the work around them needs far less.
constexpr size_t large = 256 << 10;

// A repository whose head holds a file of 4 MiB under a message of 2 MiB, on a small first commit.
class tab_work_out_of_memory : public testing::Test {
protected:
    void SetUp() override {
        repo.write("small.txt", "small\n");
        repo.commit_all("small");
        repo.write("big.txt", std::string(4 << 20, 'b'));
        repo.git({"add", "-A"});
        test_support::temp_dir message_folder;
        const std::string message = message_folder.path() + "/message";
        test_support::write_file(message, "big\n\n" + std::string(2 << 20, 'm') + "\n");
        repo.git({"commit", "-q", "-F", message});
    }

    // The command's result, delivered when it finished; nothing when it never did.
    std::optional<operation_result> run_command(source_harness& harness, std::vector<std::string> arguments) {
        auto log = std::make_shared<test_support::command_log>();
        harness.source->queue_command(std::make_unique<exec_operation>(
            std::move(arguments), std::vector<environment_variable>{}, harness.settings,
            std::make_unique<test_support::logging_events>(log)));
        if (!test_support::pump_until(harness.runner, [&] { return log->finished; }))
            return std::nullopt;
        return log->result;
    }

    // The read's result with the message length it read; nothing when it was never delivered.
    std::optional<std::pair<operation_result, size_t>> read_commit(source_harness& harness,
                                                                   const std::string& revision) {
        std::optional<std::pair<operation_result, size_t>> delivered;
        harness.source->load_commit(id_of(repo, revision),
                                    [&](const operation_result& result, const commit& read) {
                                        delivered.emplace(result, read.message.size());
                                    });
        if (!test_support::pump_until(harness.runner, [&] { return delivered.has_value(); }))
            return std::nullopt;
        return delivered;
    }

    test_support::git_repository repo;
};

// git's output outgrows the memory: the command is stopped and its listener hears it finished as
// out of memory; the next command and a read of the same tab still run.
TEST_F(tab_work_out_of_memory, a_command_whose_output_outgrows_the_memory_fails_alone) {
    source_harness harness(repo);
    harness.rescan();
    failing_allocations low("git_queue", large);

    const std::optional<operation_result> big =
        run_command(harness, {"git", "cat-file", "-p", "HEAD:big.txt"});
    ASSERT_TRUE(big) << "the command never finished";
    EXPECT_GT(test_support::failed_allocations(), 0u);
    EXPECT_FALSE(big->success);
    EXPECT_EQ(big->message, out_of_memory_text);

    const std::optional<operation_result> small =
        run_command(harness, {"git", "cat-file", "-p", "HEAD:small.txt"});
    ASSERT_TRUE(small) << "the command after it never finished";
    EXPECT_TRUE(small->success) << small->message;
    const auto read = read_commit(harness, "HEAD~1");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->first.success) << read->first.message;
}

// The read queue: a commit whose message does not fit fails as out of memory, the small commit
// before it reads, and so does the large one once there is memory again.
TEST_F(tab_work_out_of_memory, a_read_that_runs_out_of_memory_fails_alone) {
    source_harness harness(repo);
    harness.rescan();
    {
        failing_allocations low("read_queue", large);
        const auto big = read_commit(harness, "HEAD");
        ASSERT_TRUE(big) << "the read was never delivered";
        EXPECT_GT(test_support::failed_allocations(), 0u);
        EXPECT_FALSE(big->first.success);
        EXPECT_EQ(big->first.message, out_of_memory_text);

        const auto small = read_commit(harness, "HEAD~1");
        ASSERT_TRUE(small);
        EXPECT_TRUE(small->first.success) << small->first.message;
        EXPECT_LT(small->second, size_t(large));
    }
    const auto again = read_commit(harness, "HEAD");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->first.success) << again->first.message;
    EXPECT_GT(again->second, size_t(2 << 20));
}

} // namespace
