// The source's threads together: reads, rescans and commands on their two queues while another
// thread makes synchronous reads, cancels racing the runs, and destruction with work still queued.
#include "corvane/operations/source/ostrel_repository_source.h"

#include "source_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using test_support::counting_events;
using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

// Puts one source under load from several sides and judges it by counts: each callback or command
// that should finish adds one, and a cancelled one must add nothing. Callbacks capture the test's
// locals by reference, so a test pumps the delivery runner until the expected counts are reached
// before it goes on. Commands count in atomics, because their events may come from the source's
// threads. The later tests use the same harness to check that a cancelled command makes way for
// the next work and that destroying the source still completes its queued commands.
TEST(source_concurrency, queues_run_side_by_side_with_synchronous_reads) {
    git_repository repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("one");
    repo.write("b.txt", "b\n");
    repo.commit_all("two");
    source_harness harness(repo);
    harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");

    std::atomic<bool> stop{false};
    // Synchronous reads run on this thread, outside the source's queues, for as long as the rounds
    // below keep those queues busy.
    std::thread reader([&] {
        while (!stop.load()) {
            auto found = harness.source->find_file_at_commit("a.txt", head);
            EXPECT_TRUE(found.ok() && found.value().has_value());
            (void)harness.source->get_attributes("a.txt");
        }
    });

    int delivered = 0;
    std::atomic<int> commands{0};
    for (int round = 0; round < 4; ++round) {
        harness.source->rescan(3,
                               [&](const operation_result&, ostrel::repository_snapshot&&) { ++delivered; });
        harness.source->load_diff(
            ostrel::object_id{}, head,
            [&](const operation_result&, std::vector<ostrel::diff_summary_entry>&&) { ++delivered; });
        harness.source->queue_command(std::make_unique<exec_operation>(
            std::vector<std::string>{"git", "status", "--short"}, std::vector<environment_variable>{},
            harness.settings, std::make_unique<counting_events>(commands)));
        // Cancelled at once: may race its run, and must then deliver nothing.
        harness.source
            ->load_commit(head, [](const operation_result&, const commit&) { FAIL() << "cancelled"; })
            ->cancel();
        harness.source->load_tree(head, [&](const operation_result&, tree_data&&) { ++delivered; });
    }
    // Four rounds each deliver a rescan, a diff and a tree, which makes 12; the cancelled commit
    // load adds none, and the four commands count separately. This is an EXPECT because an early
    // return would destroy the still joinable reader thread and terminate the process.
    EXPECT_TRUE(pump_until(harness.runner, [&] { return delivered == 12 && commands.load() == 4; }));
    stop.store(true);
    // The reader uses harness.source, so it must have ended before the harness is destroyed.
    reader.join();
}

TEST(source_concurrency, cancelling_a_running_command_ends_it) {
    git_repository repo;
    repo.commit_all("one");
    source_harness harness(repo);
    test_support::temp_dir tools;
    // This script never ends by itself, so the rescan below can only get its turn if the cancel
    // really stops it.
    test_support::write_script(tools / "git", "while :; do echo working; sleep 0.01; done\n");
    harness.settings.git_binary = tools / "git";
    std::atomic<int> finished{0};
    // The inherited finished() expects success and counts, so a delivered end of the cancelled
    // command would show up in the count.
    struct output_events : counting_events {
        output_events(std::atomic<int>& count, int& outputs) : counting_events(count), seen(outputs) {}
        void output(const std::string&) override { ++seen; }
        int& seen;
    };
    int outputs = 0;
    exec_operation* running = harness.source->queue_command(std::make_unique<exec_operation>(
        std::vector<std::string>{"git", "fetch"}, std::vector<environment_variable>{}, harness.settings,
        std::make_unique<output_events>(finished, outputs)));
    // Output proves that the process has started, so the cancel meets a running command and not
    // one still queued.
    ASSERT_TRUE(pump_until(harness.runner, [&] { return outputs > 0; }));
    running->cancel();
    // The next command runs only once the cancelled one has ended.
    bool rescanned = false;
    harness.source->rescan(0,
                           [&](const operation_result&, ostrel::repository_snapshot&&) { rescanned = true; });
    EXPECT_TRUE(pump_until(harness.runner, [&] { return rescanned; }));
    EXPECT_EQ(finished.load(), 0);
}

TEST(source_concurrency, destruction_runs_queued_commands_to_their_end) {
    git_repository repo;
    repo.commit_all("one");
    std::atomic<int> commands{0};
    {
        source_harness harness(repo);
        for (const char* tag : {"first", "second"})
            harness.source->queue_command(std::make_unique<exec_operation>(
                std::vector<std::string>{"git", "tag", tag}, std::vector<environment_variable>{},
                harness.settings, std::make_unique<counting_events>(commands)));
        // Destroyed explicitly, while the harness's queue and runner still exist to drain what the
        // source left behind.
        harness.source.reset();
        // The deliveries arrive after the source is gone.
        harness.runner.run_until_idle();
        EXPECT_EQ(commands.load(), 2);
    }
    // Git lists tags by name, so this text does not depend on which command ran first.
    EXPECT_EQ(repo.git({"tag", "--list"}), "first\nsecond\n");
}

} // namespace
