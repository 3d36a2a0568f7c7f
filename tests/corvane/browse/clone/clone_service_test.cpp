// The clone service: a file:// clone with streamed progress, git's failure text with carriage
// returns applied, a URL that starts with '-', cancel and closing the tab during a clone.
#include "corvane/browse/clone/clone_service.h"

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using test_support::pump_until;
using test_support::temp_dir;
using test_support::write_script;

// Drives a clone_service through begin and cancel effects, with the real git or with a shell
// script put in its place through settings.git_binary. The callbacks made by begin fill outputs
// and outcome when the runner drains main_queue, which finish does until a result is there. The
// waiting script lets a test act while git is known to run: use_waiting_git installs it, and
// waiting_git_pid returns once it has written its pid. A test that clones twice has to reset
// outcome in between.
class clone_service_test : public ::testing::Test {
protected:
    clone_effect begin(const std::string& url, const std::string& directory) {
        clone_effect effect;
        effect.url = url;
        effect.directory = directory;
        effect.on_output = [this](const std::string& text) { outputs.push_back(text); };
        effect.on_result = [this](const operation_result& result) { outcome = result; };
        return effect;
    }
    // Returns true at once when outcome still holds an earlier result, which is why it must be
    // reset before another clone.
    bool finish() {
        return pump_until(runner, [&] { return outcome.has_value(); });
    }
    // A fake git that starts the repository in its last argument, records its pid and waits long.
    void use_waiting_git() {
        // The loop leaves the last argument, the clone's target, in $last. The pid goes to pid.tmp
        // and is then renamed, so a reader that finds the file pid finds the whole number in it.
        write_script(folder / "git", "for a; do last=$a; done; mkdir -p \"$last/.git\"; echo $$ > \"" +
                                         folder / "pid.tmp" + "\"; mv \"" + folder / "pid.tmp" + "\" \"" +
                                         folder / "pid" + "\"; echo 'Cloning...'; sleep 30\n");
        settings.git_binary = folder / "git";
    }
    // Waits up to 20 seconds for the pid file without pumping the queue, so nothing is delivered
    // meanwhile. The script makes .git before it writes the pid, so on return the target has
    // something in it to clean up.
    long waiting_git_pid() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::ifstream(folder / "pid").good() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::stol(test_support::read_file(folder / "pid"));
    }

    temp_dir folder;
    git_process_settings settings;
    work_queue main_queue;
    // Built from main_queue, so it has to be declared after it.
    manual_queue_runner runner{main_queue};
    std::vector<std::string> outputs;
    // Empty until a result is delivered; the closing test relies on it staying empty.
    std::optional<operation_result> outcome;
};

TEST_F(clone_service_test, file_clone_streams_growing_output_and_succeeds) {
    test_support::git_repository source;
    source.write("a.txt", "a\n");
    source.commit_all("one");
    clone_service service(main_queue, &settings);
    // The folder "new" does not exist yet, so the clone has to make the target's parent too.
    service.apply(begin("file://" + source.path(), folder / "new/clone"));
    ASSERT_TRUE(finish());
    EXPECT_TRUE(outcome->success) << outcome->message;
    EXPECT_FALSE(service.cloning());
    ASSERT_FALSE(outputs.empty());
    // Each delivery carries the whole text so far, so it must begin with the one before: "ab" may
    // be followed by "abc", but not by "c" or "a".
    for (size_t i = 1; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i].compare(0, outputs[i - 1].size(), outputs[i - 1]), 0) << "output only grows";
    EXPECT_NE(outputs.back().find("Cloning into"), std::string::npos) << outputs.back();
    EXPECT_EQ(test_support::read_file(folder / "new/clone/a.txt"), "a\n");
}

TEST_F(clone_service_test, failure_shows_the_output_as_a_terminal_would_and_the_exit_code) {
    test_support::git_repository source;
    source.commit_all("one");
    // One file in the target is enough for git to refuse it.
    test_support::write_file(folder / "taken/file", "x");
    clone_service service(main_queue, &settings);
    service.apply(begin("file://" + source.path(), folder / "taken"));
    ASSERT_TRUE(finish());
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->message,
              "fatal: destination path '" + folder / "taken" +
                  "' already exists and is not an empty directory.\n\ngit failed with exit code 128");

    // Progress lines overwrite each other in the message, while on_output saw them raw.
    write_script(folder / "git", "printf 'Receiving  50%%\\rReceiving 100%%\\n'; exit 128\n");
    // The service holds a pointer to settings, so the next clone runs the script without a new
    // service.
    settings.git_binary = folder / "git";
    outcome.reset();
    service.apply(begin("file:///anywhere", folder / "other"));
    ASSERT_TRUE(finish());
    // Both progress texts are 14 characters long, so after the carriage return the second covers
    // the first completely. The raw output keeps both, the message only "Receiving 100%".
    EXPECT_EQ(outputs.back(), "Receiving  50%\rReceiving 100%\n");
    EXPECT_EQ(outcome->message, "Receiving 100%\n\ngit failed with exit code 128");
}

TEST_F(clone_service_test, a_url_that_starts_with_a_dash_stays_a_url) {
    const std::string marker = folder / "marker";
    clone_service service(main_queue, &settings);
    // Taken as an option, this would make git run touch and create the marker. The service puts
    // "--" before the URL, as the next test shows, so git reads it as a repository that does not
    // exist.
    service.apply(begin("--upload-pack=touch " + marker, folder / "target"));
    ASSERT_TRUE(finish());
    EXPECT_FALSE(outcome->success);
    EXPECT_FALSE(std::ifstream(marker).good()) << "the URL ran as an option";
}

TEST_F(clone_service_test, arguments_environment_and_folder) {
    // Prints the working folder, then each argument in brackets on a line of its own, so an
    // argument split at a blank or an extra one would show.
    write_script(folder / "git", "pwd; for a in \"$@\"; do echo \"[$a]\"; done; echo \"ssh=$GIT_SSH\"; "
                                 "echo \"prompt=$GIT_TERMINAL_PROMPT\"\n");
    settings.git_binary = folder / "git";
    settings.ssh_path = "/opt/my ssh/ssh";
    clone_service service(main_queue, &settings);
    // The target's folders do not exist yet: they are made, and git runs in the target's parent.
    service.apply(begin("https://host/r.git", folder / "a/b/c/"));
    ASSERT_TRUE(finish());
    EXPECT_TRUE(outcome->success);
    // The trailing '/' of the target is dropped before the parent is taken: "a/b/c/" runs in a/b
    // and is passed as a/b/c. GIT_TERMINAL_PROMPT=0 keeps git from asking for credentials on a
    // terminal.
    EXPECT_EQ(outputs.back(), folder / "a/b" + "\n[clone]\n[--progress]\n[--]\n[https://host/r.git]\n[" +
                                  folder / "a/b/c" + "]\nssh=/opt/my ssh/ssh\nprompt=0\n");
}

TEST_F(clone_service_test, cancel_reports_clone_cancelled_and_leaves_no_process) {
    use_waiting_git();
    test_support::log_capture log;
    clone_service service(main_queue, &settings);
    service.apply(begin("https://host/r.git", folder / "made/target"));
    // Cancelling before git has started would test another path, so the pid is awaited first.
    const long git = waiting_git_pid();
    // A second begin while the clone runs is ignored.
    service.apply(begin("https://host/other.git", folder / "other"));
    // The ignored begin leaves a log line and no result, so the outcome below belongs to the first
    // clone.
    EXPECT_EQ(log.count_starting_with("Clone already running"), 1);
    clone_effect cancel;
    cancel.kind = clone_effect::cancel;
    service.apply(cancel);
    ASSERT_TRUE(finish());
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->message, "Clone Cancelled");
    EXPECT_TRUE(log.contains("Cancelled"));
    EXPECT_TRUE(test_support::process_ends(git));
    // "made" is the target's parent, which the clone created on the way, so the cancel has to
    // remove it along with the target.
    EXPECT_FALSE(std::filesystem::exists(folder / "made")) << "the folders the clone made stay behind";
}

// Cancelling takes away what the clone made and nothing that was there before.
TEST_F(clone_service_test, cancel_removes_only_what_the_clone_made) {
    use_waiting_git();
    struct cancel_case {
        const char* target;
        const char* existing_file; // made before the clone, or null
        bool target_stays;
    };
    // The script makes .git in whatever target it gets. A fresh target goes as a whole, an empty
    // one that was there stays but loses .git, and a full one keeps its file.
    const cancel_case cases[] = {
        {"fresh", nullptr, false},
        {"empty", nullptr, true},
        {"full", "full/keep.txt", true},
    };
    std::filesystem::create_directories(folder / "empty");
    test_support::write_file(folder / "full/keep.txt", "mine");
    clone_service service(main_queue, &settings);
    for (const cancel_case& c : cases) {
        SCOPED_TRACE(c.target);
        // The previous round's file would make waiting_git_pid return the pid of a process that
        // has already ended.
        std::remove((folder / "pid").c_str());
        outcome.reset();
        service.apply(begin("https://host/r.git", folder / c.target));
        const long git = waiting_git_pid();
        clone_effect cancel;
        cancel.kind = clone_effect::cancel;
        service.apply(cancel);
        ASSERT_TRUE(finish());
        EXPECT_EQ(outcome->message, "Clone Cancelled");
        EXPECT_TRUE(test_support::process_ends(git));
        EXPECT_EQ(std::filesystem::exists(folder / c.target), c.target_stays);
        if (c.existing_file)
            EXPECT_EQ(test_support::read_file(folder / c.existing_file), "mine");
        else if (c.target_stays)
            EXPECT_FALSE(std::filesystem::exists(folder / c.target + "/.git"));
    }
}

TEST_F(clone_service_test, closing_the_tab_mid_clone_reports_nothing) {
    use_waiting_git();
    long git = 0;
    {
        clone_service service(main_queue, &settings);
        service.apply(begin("https://host/r.git", folder / "target"));
        git = waiting_git_pid();
        // One delivered output shows that the callbacks work for this clone, so the missing result
        // is due to the closing.
        ASSERT_TRUE(pump_until(runner, [&] { return !outputs.empty(); }));
    }
    // Runs deliveries still queued when the service was destroyed; on_result must not be called by
    // them.
    runner.run_until_idle();
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(test_support::process_ends(git));
}

} // namespace
