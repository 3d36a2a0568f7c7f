// unstage_all reads the repository's change lists on the command queue, so requests made while
// rescans rewrite those lists never read them from the requesting thread.
#include "corvane/operations/commands/git_command.h"

#include "../source/source_test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using test_support::counting_events;
using test_support::git_repository;
using test_support::pump_until;
using test_support::source_harness;

TEST(run_command_concurrency, unstage_all_while_rescans_run) {
    git_repository repo;
    repo.write("a", "a\n");
    repo.commit_all("one");
    repo.write("a", "staged\n");
    repo.write(":b", "new\n");
    repo.git({"add", "--", "a", "\\:b"});
    repo.write("a", "working\n");
    source_harness harness(repo);
    std::atomic<int> finished{0};
    int rescans = 0;
    constexpr int rounds = 4;
    for (int i = 0; i < rounds; ++i) {
        harness.source->rescan(3, [&](const operation_result&, ostrel::repository_snapshot&&) { ++rescans; });
        harness.source->run_command(git_command{unstage_all_payload{}}, file_diff_texts{},
                                    std::make_unique<counting_events>(finished));
    }
    ASSERT_TRUE(pump_until(harness.runner, [&] { return finished == rounds && rescans == rounds; }));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
}

} // namespace
