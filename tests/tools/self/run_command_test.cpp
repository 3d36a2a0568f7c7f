// The test helpers themselves: a child's output and exit code arrive whole.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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

// A program that hangs fails its test at once instead of holding the run until the runner's limit:
// with its output still open, and after closing it.
TEST(test_support, a_program_that_runs_too_long_is_killed) {
    for (const char* script : {"sleep 30", "exec >&- 2>&-; sleep 30"}) {
        const auto started = std::chrono::steady_clock::now();
        const auto r = run_command({"/bin/sh", "-c", script}, "", "", {}, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << script;
        EXPECT_EQ(r.exit_code, -1) << script;
        EXPECT_NE(r.err.find("/bin/sh was killed: it ran longer than 200 ms"), std::string::npos) << r.err;
    }
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    EXPECT_FALSE(wait_for_child(child, status, 100));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(waitpid(child, &status, WNOHANG), -1) << "reaped";
}
