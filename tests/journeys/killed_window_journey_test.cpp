// The window killed (SIGKILL, as a crash or the system's out-of-memory killer would end it) while
// git works for it: during a long Stage All and during a rebase the repository is left as git
// leaves it after its own command was stopped (no index.lock, no git still running, fsck clean),
// and a commit killed midway gives its message back in the commit box at the next start.
#include "journey_support.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The processes (zombies aside: they have no folder) whose working folder is the repository or lies
// in it, each as "pid command".
std::vector<std::string> processes_in(const std::string& folder) {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        char target[4096];
        const ssize_t n = readlink(("/proc/" + pid + "/cwd").c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string cwd(target, static_cast<size_t>(n));
        if (cwd != folder && cwd.rfind(folder + "/", 0) != 0)
            continue;
        std::string command;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), command);
        found.push_back(pid + " " + command);
    }
    closedir(proc);
    return found;
}

bool a_git_runs_in(const std::string& folder) {
    for (const std::string& process : processes_in(folder))
        if (process.find(" git") != std::string::npos)
            return true;
    return false;
}

// Bytes that do not compress, so that git takes its time over them.
std::string noise(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// What the kill must leave: every git of the repository ends by itself, no index.lock stays, and
// git finds the repository whole and goes on working in it.
void expect_left_as_git_leaves_it(const std::string& path) {
    std::vector<std::string> left;
    EXPECT_TRUE(journey::wait_until(
        [&] {
            left = processes_in(path);
            return left.empty();
        },
        30s))
        << "still running: " << ::testing::PrintToString(left);
    EXPECT_FALSE(exists(path + "/.git/index.lock")) << "git was killed holding the index";
    const test_support::command_output fsck = test_support::git(path, {"fsck", "--no-dangling"});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.out << fsck.err;
    EXPECT_EQ(fsck.err.find("error"), std::string::npos) << fsck.err;
    const test_support::command_output status = test_support::git(path, {"status", "--porcelain"});
    EXPECT_EQ(status.exit_code, 0) << status.err;
}

// Kills the program once git has held the index for `delay`; false when git had ended by then.
bool kill_while_git_holds_the_index(const journey::corvane_window& corvane, const std::string& path,
                                    std::chrono::milliseconds delay) {
    const std::string lock = path + "/.git/index.lock";
    if (!journey::wait_until([&] { return exists(lock) && a_git_runs_in(path); }, 30s))
        return false;
    std::this_thread::sleep_for(delay);
    const bool still_working = exists(lock) && a_git_runs_in(path);
    kill(corvane.pid(), SIGKILL);
    return still_working;
}

class killed_window_journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
            GTEST_SKIP() << "needs Xvfb and xwd";
        ASSERT_TRUE(user.start_display());
    }

    milestone::user_session user;
};

TEST_F(killed_window_journey, a_window_killed_during_stage_all_leaves_no_index_lock) {
    for (const std::chrono::milliseconds delay : {50ms, 250ms}) {
        SCOPED_TRACE(delay.count());
        const auto repository = journey::make_repository();
        const std::string& path = repository->path();
        // Many files of noise, all changed: staging them takes git seconds.
        constexpr int files = 3000;
        for (int i = 0; i < files; ++i)
            repository->write("data/" + std::to_string(i), noise(16384, i));
        repository->commit_all("Data");
        for (int i = 0; i < files; ++i)
            repository->write("data/" + std::to_string(i), noise(20000, i + files));

        journey::corvane_window corvane(user, path);
        ASSERT_TRUE(corvane.ready()) << "no window for the repository";
        journey::corvane_window::settle(2000ms);
        journey::press(user.peer(), {XK_Control_L, XK_Shift_L, XK_a});
        ASSERT_TRUE(kill_while_git_holds_the_index(corvane, path, delay)) << "Stage All ended too soon";
        expect_left_as_git_leaves_it(path);
    }
}

TEST_F(killed_window_journey, a_window_killed_during_a_rebase_leaves_no_index_lock) {
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    constexpr int files = 1200;
    for (int i = 0; i < files; ++i)
        repository->write("data/" + std::to_string(i), noise(8192, i));
    repository->commit_all("Data");
    repository->git({"checkout", "-q", "-b", "topic"});
    // Each commit of the topic rewrites a quarter of the files: every pick writes them again.
    for (int commit = 0; commit < 24; ++commit) {
        for (int i = (commit % 4) * (files / 4); i < (commit % 4 + 1) * (files / 4); ++i)
            repository->write("data/" + std::to_string(i), noise(8192, uint64_t(commit + 1) * files + i));
        repository->commit_all("Topic " + std::to_string(commit));
    }
    repository->git({"checkout", "-q", "main"});
    repository->write("README", "journey\nmoved on\n");
    repository->commit_all("Main moves on");
    repository->git({"checkout", "-q", "topic"});

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();
    journey::corvane_window::settle(1500ms);
    // The palette's Rebase…, then the branch to rebase onto.
    journey::press(peer, {XK_Control_L, XK_Shift_L, XK_p});
    journey::corvane_window::settle(800ms);
    journey::type_text(peer, "Rebase");
    journey::corvane_window::settle(600ms);
    milestone::keep_screenshot(user.display_name(), "journey_killed_rebase_palette.png");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle(800ms);
    journey::type_text(peer, "main");
    journey::corvane_window::settle(600ms);
    milestone::keep_screenshot(user.display_name(), "journey_killed_rebase_onto.png");
    journey::press(peer, {XK_Return});
    ASSERT_TRUE(kill_while_git_holds_the_index(corvane, path, 0ms)) << "the rebase ended too soon";
    expect_left_as_git_leaves_it(path);
}

TEST_F(killed_window_journey, a_commit_killed_midway_gives_its_message_back_at_the_next_start) {
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    repository->write("README", "journey\nwith a draft\n");
    repository->git({"add", "README"});
    // The hook holds the commit up long enough for the window to be killed in it.
    const std::string hook = path + "/.git/hooks/pre-commit";
    test_support::write_file(hook, "#!/bin/sh\n: > .git/hook-started\nsleep 3\n");
    chmod(hook.c_str(), 0755);
    const std::string message = "Keep the draft\n\nTyped before the crash.";

    auto corvane = std::make_unique<journey::corvane_window>(user, path);
    ASSERT_TRUE(corvane->ready()) << "no window for the repository";
    Display* peer = user.peer();
    ASSERT_TRUE(journey::click_into_commit_box(user, *corvane)) << "no commit box on the screen";
    journey::type_text(peer, message);
    journey::press(peer, {XK_Control_L, XK_Return});
    ASSERT_TRUE(journey::wait_until([&] { return exists(path + "/.git/hook-started"); }))
        << "the commit did not start";
    kill(corvane->pid(), SIGKILL);
    corvane.reset();
    ASSERT_TRUE(journey::wait_until([&] { return processes_in(path).empty(); }, 30s));
    ASSERT_EQ(journey::git_text(path, {"log", "-1", "--format=%s"}), "First commit") << "the commit was made";
    unlink(hook.c_str());

    // The next start: the message is back in the box, and Ctrl+Enter commits it.
    corvane = std::make_unique<journey::corvane_window>(user, path);
    ASSERT_TRUE(corvane->ready()) << "no window for the repository after the crash";
    journey::corvane_window::settle(1000ms);
    milestone::keep_screenshot(user.display_name(), "journey_killed_commit_draft_back.png");
    ASSERT_TRUE(journey::click_into_commit_box(user, *corvane)) << "no commit box on the screen";
    journey::press(peer, {XK_Control_L, XK_Return});
    std::string seen;
    EXPECT_TRUE(journey::wait_for_git(path, {"log", "-1", "--format=%B"}, message, &seen)) << seen;
    // Nothing of the message stays behind in the git directory once git has ended.
    std::vector<std::string> left;
    EXPECT_TRUE(journey::wait_until([&] {
        left.clear();
        if (DIR* git_dir = opendir((path + "/.git").c_str())) {
            while (const dirent* entry = readdir(git_dir))
                if (std::string(entry->d_name).rfind("corvane-message-", 0) == 0)
                    left.push_back(entry->d_name);
            closedir(git_dir);
        }
        return left.empty();
    })) << ::testing::PrintToString(left);
}

} // namespace
