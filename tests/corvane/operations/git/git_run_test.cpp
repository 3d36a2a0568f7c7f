// The git runner against a fake git (a script given as the git program): the environment it gets,
// no terminal, streamed output, failures and the log lines.
#include "corvane/operations/git/git_run.h"

#include "corvane/operations/git/commit_message_file.h"

#include "core/fs/path.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using test_support::temp_dir;
using test_support::write_script;

std::map<std::string, std::string> environment_lines(const std::string& output) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            entries[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return entries;
}

class git_run_test : public ::testing::Test {
protected:
    git_run make_run(const std::string& script) {
        write_script(folder / "git", script);
        settings.git_binary = folder / "git";
        git_run run;
        run.arguments = {"git", "status"};
        run.working_directory = folder.path();
        run.settings = &settings;
        return run;
    }

    temp_dir folder;
    git_process_settings settings;
};

TEST_F(git_run_test, child_gets_askpass_variables_and_keeps_the_display) {
    setenv("SSH_ASKPASS", "/inherited/askpass", 1);
    setenv("SSH_ASKPASS_REQUIRE", "never", 1);
    setenv("DISPLAY", ":42", 1);
    setenv("XAUTHORITY", "/tmp/some-authority", 1);
    git_run run = make_run("/usr/bin/env\n");
    run.environment.emplace_back("PATH", "/only/this");
    run.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
    const git_run_result outcome = run_git(run);
    unsetenv("SSH_ASKPASS");
    unsetenv("SSH_ASKPASS_REQUIRE");

    ASSERT_EQ(outcome.failure, "");
    const auto entries = environment_lines(outcome.output);
    EXPECT_EQ(entries.at("SSH_ASKPASS"), executable_directory() + "/ssh-askpass-velvane");
    EXPECT_EQ(entries.at("SSH_ASKPASS_REQUIRE"), "force");
    EXPECT_EQ(entries.at("DISPLAY"), ":42");
    EXPECT_EQ(entries.at("XAUTHORITY"), "/tmp/some-authority");
    EXPECT_EQ(entries.at("PATH"), "/only/this");
    EXPECT_EQ(entries.at("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(outcome.output.find("/inherited/askpass"), std::string::npos);
}

TEST_F(git_run_test, child_has_no_terminal_and_runs_in_the_working_directory) {
    git_run run = make_run("tty; pwd; read line && echo \"read: $line\"; echo done\n");
    const git_run_result outcome = run_git(run);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.output, "not a tty\n" + folder.path() + "\ndone\n");
}

TEST_F(git_run_test, output_streams_with_everything_so_far_and_the_prefix) {
    const std::string earlier = "earlier batch\n";
    git_run run = make_run("echo one; sleep 0.2; echo two >&2; sleep 0.2; echo three\n");
    run.output_prefix = &earlier;
    std::vector<std::string> seen;
    run.on_output = [&](const std::string& text) { seen.push_back(text); };
    const git_run_result outcome = run_git(run);
    EXPECT_EQ(outcome.output, "one\ntwo\nthree\n");
    // A loaded machine may hand two of the three lines over in one read; they still come in pieces.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), earlier + outcome.output);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].compare(0, seen[i - 1].size(), seen[i - 1]), 0) << "output only grows";
}

TEST_F(git_run_test, standard_output_alone_when_asked) {
    git_run run = make_run("echo warning >&2; echo answer; echo more >&2\n");
    run.standard_output_only = true;
    const git_run_result outcome = run_git(run);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.output, "answer\n");
}

TEST_F(git_run_test, failures_carry_the_runner_texts) {
    git_run run = make_run("echo partial; exit 3\n");
    git_run_result outcome = run_git(run);
    EXPECT_EQ(outcome.output, "partial\n");
    EXPECT_EQ(outcome.failure, "git failed with exit code 3");

    settings.git_binary = folder / "missing/git";
    outcome = run_git(run);
    EXPECT_EQ(outcome.failure, "CreateProcess failed: Unable to start git: No such file or directory");
}

// The message goes to git as a file named after "-F"; git reads it while it runs, and it is gone
// once git has ended.
TEST_F(git_run_test, a_message_option_hands_the_text_over_in_a_file) {
    git_run run = make_run("echo \"$1 $2\"; cat \"$3\"; echo \"$3\" > \"$(dirname \"$0\")/used\"\n");
    run.arguments = {"git", "commit", "-m", std::string(200000, 'x') + "\n-m\n", "--end-of-options"};
    run.message_option = 2;
    const git_run_result outcome = run_git(run);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.output, "commit -F\n" + std::string(200000, 'x') + "\n-m\n");
    const std::string used = test_support::read_file(folder / "used");
    ASSERT_FALSE(used.empty());
    EXPECT_NE(access(used.substr(0, used.size() - 1).c_str(), F_OK), 0) << "the message file stays";
}

// A commit's message file lies in the folder the run names (the git directory) while git runs,
// and goes once git has ended; a message left there by a commit the program did not see end is
// taken back once, the newest of them, and the files go with it.
TEST_F(git_run_test, a_message_folder_holds_the_file_while_git_runs_and_a_left_one_is_taken_back) {
    temp_dir git_dir;
    git_run run = make_run("cat \"$2\"; echo \"$2\" > \"$(dirname \"$0\")/used\"\n");
    run.arguments = {"git", "-m", "The typed message"};
    run.message_option = 1;
    run.message_folder = git_dir.path();
    EXPECT_EQ(run_git(run).output, "The typed message");
    std::string used = test_support::read_file(folder / "used");
    ASSERT_FALSE(used.empty());
    used.pop_back();
    EXPECT_EQ(path_directory(substring(used)).to_string(), git_dir.path());
    EXPECT_EQ(path_file_name(substring(used)).to_string().rfind(commit_message_file_prefix, 0), 0u) << used;
    EXPECT_NE(access(used.c_str(), F_OK), 0) << "the message file stays";
    EXPECT_FALSE(take_left_commit_message(git_dir.path()).has_value());

    // Two left behind (the newer one written last), and a file of git's own.
    test_support::write_file(git_dir / (std::string(commit_message_file_prefix) + "a1b2c3"), "Older");
    struct timespec past[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, (git_dir / (std::string(commit_message_file_prefix) + "a1b2c3")).c_str(), past, 0);
    test_support::write_file(git_dir / (std::string(commit_message_file_prefix) + "d4e5f6"), "Newer\n\nbody");
    test_support::write_file(git_dir / "COMMIT_EDITMSG", "git's own");
    EXPECT_EQ(take_left_commit_message(git_dir.path()), std::optional<std::string>("Newer\n\nbody"));
    EXPECT_FALSE(take_left_commit_message(git_dir.path()).has_value()) << "taken back twice";
    EXPECT_EQ(test_support::read_file(git_dir / "COMMIT_EDITMSG"), "git's own");
}

TEST_F(git_run_test, log_lines_hide_url_passwords) {
    test_support::log_capture log;
    git_run run = make_run("exit 0\n");
    run.arguments = {"git", "clone", "https://me:secret@example.com/repo.git", "two words"};
    (void)run_git(run);
    const std::string program = folder / "git";
    EXPECT_TRUE(
        log.contains("Executing: " + program + " clone https://***@example.com/repo.git \"two words\""))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("Working dir: " + folder.path()));
}

// A commit cancelled while its pre-commit hook runs (git holds the index lock meanwhile), as when
// the window that started it closes: git ends and leaves no index.lock, so the next command works.
TEST(git_run_cancel, a_cancelled_commit_leaves_no_index_lock) {
    if (!test_support::on_path("git"))
        GTEST_SKIP() << "needs git";
    test_support::git_repository repository;
    repository.git({"config", "user.name", "Cancel Test"});
    repository.git({"config", "user.email", "cancel@example.com"});
    repository.write("file.txt", "content\n");
    repository.git({"add", "file.txt"});
    write_script(repository / ".git/hooks/pre-commit",
                 "if [ -e \"$GIT_DIR/index.lock\" ] || [ -e .git/index.lock ]; then : > hook-saw-lock; fi\n"
                 ": > hook-started\nsleep 30\n");

    const git_process_settings settings;
    std::atomic<bool> cancelled{false};
    git_run run;
    // With -a git keeps the index it wrote locked while the hooks run.
    run.arguments = {"git", "commit", "-a", "-q", "-m", "cancelled"};
    run.working_directory = repository.path();
    run.settings = &settings;
    run.cancelled = [&cancelled] { return cancelled.load(); };
    std::thread running([&run] { (void)run_git(run); });
    const std::string started = repository / "hook-started";
    for (int i = 0; i < 2000 && access(started.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancelled.store(true);
    running.join();

    ASSERT_EQ(access((repository / "hook-saw-lock").c_str(), F_OK), 0) << "git held no lock during the hook";
    EXPECT_NE(access((repository / ".git/index.lock").c_str(), F_OK), 0) << "the cancelled git left its lock";
    EXPECT_EQ(repository.git({"status", "--porcelain"}), "A  file.txt\n?? hook-saw-lock\n?? hook-started\n");
}

TEST(redact_url_userinfo, hides_only_the_user_part_of_urls) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"https://me:secret@example.com/r.git", "https://***@example.com/r.git"},
        {"ssh://git@host:22/r.git", "ssh://***@host:22/r.git"},
        {"https://example.com/a@b", "https://example.com/a@b"},
        {"git@host:r.git", "git@host:r.git"},
        {"file:///tmp/x", "file:///tmp/x"},
        {"--progress", "--progress"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redact_url_userinfo(c.text), c.shown) << c.text;
}

} // namespace
