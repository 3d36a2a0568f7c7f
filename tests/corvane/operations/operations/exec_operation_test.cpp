// The command operation: path lists split into batches, notifications in order on the delivery
// queue, a failed batch stopping the rest, and cancel ending git's whole process group.
#include "corvane/operations/operations/exec_operation.h"

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "support/delivery_pump.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using test_support::pump_until;
using test_support::temp_dir;
using test_support::write_script;

// Each path is its index padded on the left with 'p' to exactly `length` characters, so index 7
// with length 30 gives 29 'p's and "7". Distinct paths let a test notice a lost or reordered one.
// `length` must be at least the digits of the largest index, or the unsigned subtraction wraps.
std::vector<std::string> command_with_paths(size_t count, size_t length) {
    std::vector<std::string> arguments = {"git", "add", "--"};
    for (size_t i = 0; i < count; ++i) {
        std::string path = std::to_string(i);
        path.insert(0, length - path.size(), 'p');
        arguments.push_back(path);
    }
    return arguments;
}

TEST(split_into_batches, fills_each_command_line_up_to_the_budget) {
    const std::vector<std::string> arguments = command_with_paths(2000, 30);
    const auto batches = split_into_batches(arguments, "");
    // (8191 - 40) / 2 - 100, less "git" and "add" at their length + 3.
    const size_t budget = 3975 - 6 - 6;
    ASSERT_GT(batches.size(), 1u);
    std::vector<std::string> paths;
    for (const auto& batch : batches) {
        // Three fixed arguments plus at least one path. Being an ASSERT, it also keeps the
        // `begin() + 3` below inside the batch.
        ASSERT_GE(batch.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(batch.begin(), batch.begin() + 3),
                  (std::vector<std::string>{"git", "add", "--"}));
        // A path of 30 costs 33, the same 3 extra as the fixed arguments. With a budget of 3963,
        // 120 paths take 3960 and a 121st would not fit.
        EXPECT_LE((batch.size() - 3) * 33, budget);
        paths.insert(paths.end(), batch.begin() + 3, batch.end());
    }
    // Fullness is checked on the first batch only, since the last holds what remains: 2000 paths
    // leave 80 after sixteen batches of 120.
    EXPECT_EQ(batches.front().size() - 3, budget / 33);
    EXPECT_EQ(paths, std::vector<std::string>(arguments.begin() + 3, arguments.end()));
}

// "a" and "b" would fit together on one command line, but joining them would move "b" ahead of the
// long path. Three batches show that order wins over filling.
TEST(split_into_batches, a_path_longer_than_the_budget_runs_alone) {
    std::vector<std::string> arguments = {"git", "add", "--", "a", std::string(5000, 'x'), "b"};
    const auto batches = split_into_batches(arguments, "");
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].back(), "a");
    EXPECT_EQ(batches[1].back(), std::string(5000, 'x'));
    EXPECT_EQ(batches[2].back(), "b");
}

TEST(split_into_batches, lists_without_paths_run_whole) {
    const std::vector<std::vector<std::string>> whole = {
        {"git", "status"},
        {"git", "checkout", "main", "--"},
    };
    for (const auto& arguments : whole)
        EXPECT_EQ(split_into_batches(arguments, ""), std::vector<std::vector<std::string>>{arguments});
    // A long git_binary setting shrinks the budget.
    const auto arguments = command_with_paths(200, 30);
    // 200 paths are more than the 120 that fit by default, so the budget, not the end of the list,
    // sets the size of the first batch on the right.
    EXPECT_LT(split_into_batches(arguments, std::string(1000, 'g')).front().size(),
              split_into_batches(arguments, "").front().size());
}

// The vector is borrowed and must outlive the operation. It has no lock, so the callbacks have to
// run on the thread that reads it, the one driving `runner`. The "finished" and "failed:" texts
// are what the fixture's finished() looks for.
struct recorded_events : run_command_events {
    explicit recorded_events(std::vector<std::string>& into) : events(into) {}
    void started() override { events.push_back("started"); }
    void output(const std::string& text) override { events.push_back("output:" + text); }
    void finished(const operation_result& result) override {
        events.push_back(result.success ? "finished" : "failed:" + result.message);
    }
    std::vector<std::string>& events;
};

class exec_operation_test : public ::testing::Test {
protected:
    void SetUp() override { settings.git_binary = folder / "git"; }

    std::unique_ptr<exec_operation> make(std::vector<std::string> arguments) {
        return std::make_unique<exec_operation>(std::move(arguments), std::vector<environment_variable>{},
                                                settings, std::make_unique<recorded_events>(events));
    }
    // Runs the operation as the command queue would, on a thread of its own that owns it; returns
    // the pointer a caller keeps.
    exec_operation* run_on_command_thread(std::unique_ptr<exec_operation> operation) {
        // Taken before the move, which leaves `operation` null. The pointer owns nothing and is
        // good only while the operation lives.
        exec_operation* running = operation.get();
        command_thread = std::thread([this, owned = std::move(operation)]() mutable {
            run_command_operation(std::move(owned), delivery, folder.path());
        });
        return running;
    }
    bool finished() const {
        // Looks at the last event only; `rfind` with position 0 is a prefix test, so the failure
        // message can be anything.
        return !events.empty() && (events.back() == "finished" || events.back().rfind("failed:", 0) == 0);
    }
    void TearDown() override {
        // Joining comes before draining, so all that the thread posted is in the queue by then. A
        // std::thread destroyed while still joinable would end the test program. Tests that join
        // themselves skip this.
        if (command_thread.joinable())
            command_thread.join();
        runner.run_until_idle();
    }

    temp_dir folder;
    git_process_settings settings;
    work_queue delivery;
    manual_queue_runner runner{delivery};
    std::vector<std::string> events;
    std::thread command_thread;
};

TEST_F(exec_operation_test, batches_run_in_order_with_output_accumulated) {
    // Each run prints how many paths it got.
    write_script(folder / "git", "shift 2; echo $#\n");
    run_on_command_thread(make(command_with_paths(300, 30)));
    ASSERT_TRUE(pump_until(runner, [&] { return finished(); }));
    ASSERT_EQ(events.front(), "started");
    EXPECT_EQ(events.back(), "finished");
    // 300 paths of 33 with a budget of 3963: 120, 120 and 60.
    EXPECT_EQ(events[events.size() - 2], "output:120\n120\n60\n");
}

TEST_F(exec_operation_test, a_failed_batch_stops_the_rest) {
    // Each start appends a line, so the file counts the batches that ran: one here, where three
    // would have run without the failure.
    write_script(folder / "git", "echo run >> \"" + folder / "runs" + "\"; exit 1\n");
    run_on_command_thread(make(command_with_paths(300, 30)));
    ASSERT_TRUE(pump_until(runner, [&] { return finished(); }));
    EXPECT_EQ(events.back(), "failed:git failed with exit code 1");
    EXPECT_EQ(test_support::read_file(folder / "runs"), "run\n");
}

TEST_F(exec_operation_test, cancel_ends_the_process_group_and_sends_nothing_more) {
    // git and a helper it started, both waiting long.
    const std::string pids = folder / "pids";
    // The pids are written to a temporary name and then moved, and "waiting" is printed only after
    // that. Once that output arrives, the file is complete and can be read.
    write_script(folder / "git", "sleep 30 & echo $! > \"" + pids + ".tmp\"; echo $$ >> \"" + pids +
                                     ".tmp\"; mv \"" + pids + ".tmp\" \"" + pids +
                                     "\"; echo waiting; wait\n");
    exec_operation* operation = run_on_command_thread(make({"git", "fetch"}));
    ASSERT_TRUE(pump_until(runner, [&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0], "started");
    EXPECT_EQ(events[1], "output:waiting\n");
    const std::string pid_text = test_support::read_file(pids);

    operation->cancel();
    // The join must precede the drain: a notification posted late by the command thread would
    // otherwise be missed and the count of 2 would prove nothing.
    command_thread.join();
    runner.run_until_idle();
    EXPECT_EQ(events.size(), 2u) << "no notification after the cancel";
    std::istringstream lines(pid_text);
    long process = 0;
    // Holds the pids of the sleep and of the shell. Ending the shell alone would leave the sleep
    // running and fail here.
    while (lines >> process)
        EXPECT_TRUE(test_support::process_ends(process)) << process;
}

TEST_F(exec_operation_test, cancel_before_the_run_runs_nothing) {
    write_script(folder / "git", "touch \"" + folder / "ran" + "\"\n");
    std::unique_ptr<exec_operation> operation = make({"git", "status"});
    operation->cancel();
    run_on_command_thread(std::move(operation));
    command_thread.join();
    runner.run_until_idle();
    // Not even "started" is delivered, and the missing file shows that the script never ran.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(std::ifstream(folder / "ran").good());
}

} // namespace
