// The test helpers themselves: a child's output and exit code arrive whole.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace test_support;

TEST(test_support, run_command_captures_large_output_and_exit_code) {
    std::string input(1 << 20, 'x');
    auto r = run_command({"/bin/sh", "-c", "cat; echo err >&2; exit 3"}, "", input);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, input);
    EXPECT_EQ(r.err, "err\n");
}

TEST(test_support, git_runs_in_isolated_environment) {
    temp_dir dir;
    git_ok(dir.path(), {"init", "-q"});
    write_file(dir / "a.txt", "hello\n");
    git_ok(dir.path(), {"add", "a.txt"});
    git_ok(dir.path(), {"commit", "-qm", "first"});
    // Fixed names and dates make the commit id the same everywhere.
    EXPECT_EQ(git_ok(dir.path(), {"log", "--format=%an %at"}), "Test Author 1700000000\n");
}

TEST(test_support, later_environment_entries_win) {
    // git_with_environment passes git()'s own settings first and the caller's after them.
    const auto r = run_command({"/bin/sh", "-c", "echo \"$GIT_CONFIG_GLOBAL\""}, "", "",
                               {"GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_GLOBAL=/tmp/mine"});
    EXPECT_EQ(r.out, "/tmp/mine\n");
}
