// The real programs on Xvfb at the limits of what they are given: saved window sizes past every
// screen, FIFOs in place of the user's settings, session and resource files, a file size limit
// when the session is saved at the end, and the passphrase and credential dialogs when they are
// signalled or their caller goes away.
#include "corvane/milestone/milestone_support.h"

#include "corvane/folders/data_folders.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace milestone;

// The data folders the program under test settles on in the user's session.
data_folders program_folders() {
    data_folder_environment environment = data_folder_environment_from_process();
    environment.executable_file = test_support::test_binary("corvane");
    result<data_folders> folders = settle_data_folders(environment, "Corvane", false, nullptr);
    EXPECT_TRUE(folders);
    return folders ? folders.value() : data_folders{};
}

// A program started with its own argv[0] (which picks a dialog role), standard input from a file
// or /dev/null, standard output to the descriptor given (or /dev/null), reaped when the object goes.
class spawned {
public:
    spawned(const std::string& path, const std::vector<std::string>& argv, int out = -1,
            const std::string& input = "/dev/null") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        if (out >= 0)
            posix_spawn_file_actions_adddup2(&actions, out, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> copy = argv;
        std::vector<char*> pointers;
        for (std::string& a : copy)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, pointers.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~spawned() {
        if (pid_ > 0) {
            int status = 0;
            test_support::wait_for_child(pid_, status, 0);
        }
    }
    spawned(const spawned&) = delete;
    spawned& operator=(const spawned&) = delete;
    pid_t pid() const { return pid_; }
    // The wait status once it ended, waited for up to ten seconds (it is killed after that).
    std::optional<int> finish() {
        int status = 0;
        const bool ended = pid_ > 0 && test_support::wait_for_child(pid_, status, 10000);
        pid_ = -1;
        return ended ? std::optional<int>(status) : std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

// A user session on its own Xvfb server, and the data folders the program settles on in it.
class start_limits : public testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb"))
            GTEST_SKIP() << "needs Xvfb";
        ASSERT_TRUE(user.start_display());
        folders = program_folders();
    }

    user_session user;
    data_folders folders;
};

TEST_F(start_limits, saved_window_sizes_past_every_screen_start_to_windows_within_the_screen) {
    auto a = make_history_repository("a");
    auto b = make_history_repository("b");
    // A size no screen has, and a saved place as large as a placement can say.
    test_support::write_file(folders.state_directory + "/Session.velvane_session",
                             R"({"new_window_session": {"window_width": 30000, "window_height": 1e308},
                                 "window_positions": {")" +
                                 b->path() + R"(": "0,0,1,-1,-1,-1,-1,65000,-65000,-65000,65000"},
                                 "windows": [{"tabs": [{"path": ")" +
                                 a->path() + R"(", "selected": true}]},
                                             {"tabs": [{"path": ")" +
                                 b->path() + R"(", "selected": true}]}]})");
    background_program corvane({"corvane"});
    const int screen_width = DisplayWidth(user.peer(), DefaultScreen(user.peer()));
    const int screen_height = DisplayHeight(user.peer(), DefaultScreen(user.peer()));
    for (const auto* repository : {a.get(), b.get()}) {
        const Window w = wait_for_window(user.peer(), repository->path() + " - Corvane");
        ASSERT_NE(w, 0u) << repository->path();
        const screen_area area = client_area(user.peer(), w);
        EXPECT_GT(area.width, 100);
        EXPECT_LE(area.width, screen_width) << repository->path();
        EXPECT_GT(area.height, 100);
        EXPECT_LE(area.height, screen_height) << repository->path();
        // The whole window, its menu bar above the client area included, fits as well.
        XWindowAttributes whole{};
        ASSERT_TRUE(XGetWindowAttributes(user.peer(), w, &whole));
        EXPECT_LE(whole.width, screen_width) << repository->path();
        EXPECT_LE(whole.height, screen_height) << repository->path();
    }
}

// The loader's I/O worker opened each of these for reading, which waits for a writer that never
// comes; the start waited for the loader for ever. Now each is refused unread, and once the
// boxes that say so are answered the window comes.
TEST_F(start_limits, fifos_in_place_of_the_user_files_start_to_a_window) {
    auto repository = make_history_repository("r");
    const std::string user_package = folders.packages_directory + "/User";
    test_support::write_file(user_package + "/placeholder", "");
    test_support::write_file(folders.state_directory + "/placeholder", "");
    for (const std::string& path :
         {user_package + "/Preferences.velvane-settings", user_package + "/Default.velvane-keymap",
          user_package + "/Default.velvane-mousemap", user_package + "/Main.velvane-menu",
          user_package + "/Corvane.velvane-theme", user_package + "/Ondrel.velvane-color-scheme",
          folders.state_directory + "/Session.velvane_session",
          folders.state_directory + "/Auto Save Session.velvane_session"})
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    test_support::temp_dir scratch;
    const std::string output = scratch / "fifos.log";
    background_program corvane({"corvane", "--debug", repository->path()}, output);
    const std::string title = repository->path() + " - Corvane";
    Display* d = user.peer();
    int boxes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!window_titled(d, title) && std::chrono::steady_clock::now() < deadline) {
        // The box in front has the keyboard.
        if (window_titled(d, "Corvane")) {
            const KeyCode enter = XKeysymToKeycode(d, XK_Return);
            XTestFakeKeyEvent(d, enter, True, CurrentTime);
            XTestFakeKeyEvent(d, enter, False, CurrentTime);
            XSync(d, False);
            ++boxes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(window_titled(d, title));
    EXPECT_GT(boxes, 0) << "the refused files were not reported";
    // Each refused file is named as what it is.
    const std::string log = test_support::read_file(output);
    for (const char* name :
         {"Preferences.velvane-settings", "Default.velvane-keymap", "Default.velvane-mousemap",
          "Main.velvane-menu", "Corvane.velvane-theme", "Ondrel.velvane-color-scheme"})
        EXPECT_NE(log.find(std::string("Not a regular file in Packages/User/") + name), std::string::npos)
            << name << "\n"
            << log;
}

// The session written at the end is larger than the limit: the write fails and says so, the
// saved session stays as it was, and the program ends as it was asked to, not by SIGXFSZ.
TEST_F(start_limits, a_file_size_limit_fails_the_session_save_without_killing_the_program) {
    auto repository = make_history_repository("r");
    std::string recent;
    for (int i = 0; i < 100; ++i)
        recent += (i ? ", \"/nowhere/" : "\"/nowhere/") + std::to_string(i) + std::string(200, 'r') + "\"";
    const std::string session_file = folders.state_directory + "/Session.velvane_session";
    const std::string saved = R"({"recent": [)" + recent + "]}";
    test_support::write_file(session_file, saved);

    // bash's ulimit -f counts kibibytes; the saved recent list alone is over 20 of them.
    spawned corvane("/bin/bash", {"bash", "-c", "ulimit -f 8 && exec \"$0\" \"$1\"",
                                  test_support::test_binary("corvane"), repository->path()});
    ASSERT_NE(wait_for_window(user.peer(), repository->path() + " - Corvane"), 0u);
    ASSERT_EQ(kill(corvane.pid(), SIGTERM), 0);
    const std::optional<int> status = corvane.finish();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(test_support::read_file(session_file), saved);
    EXPECT_NE(access((session_file + ".tmp").c_str(), F_OK), 0) << "a cut temporary file is left";
}

class dialog_ends : public start_limits {
protected:
    void SetUp() override {
        start_limits::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test_support::write_file(dir / "request", "protocol=https\nhost=example.com\n\n");
    }
    // The dialog window of a role, waited for, then waited for to go.
    bool shows(const char* title) { return wait_for_window(user.peer(), title) != 0; }
    bool goes(const char* title) {
        for (int i = 0; i < 500; ++i) {
            if (!window_titled(user.peer(), title))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test_support::temp_dir dir;
};

struct role_case {
    const char* argv0;
    const char* title;
};
const role_case roles[] = {
    {"ssh-askpass-velvane", "User Input Required"},
    {"git-credential-velvane", "Authentication Required"},
};

// SIGTERM, SIGHUP and SIGINT end the dialog unanswered: no answer on standard output, the
// passphrase prompt's failure code (the credential helper answers nothing, which git reads as no
// credential).
TEST_F(dialog_ends, a_dialog_ends_unanswered_when_signalled) {
    for (const role_case& role : roles) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(role.argv0) + " " + strsignal(signal));
            const std::string out = dir / "out";
            const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            spawned dialog(test_support::test_binary("corvane"), {role.argv0, "get"}, out_fd,
                           dir / "request");
            close(out_fd);
            ASSERT_TRUE(shows(role.title));
            ASSERT_EQ(kill(dialog.pid(), signal), 0);
            const std::optional<int> status = dialog.finish();
            ASSERT_TRUE(status) << "the dialog stayed";
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            EXPECT_EQ(WEXITSTATUS(*status), std::string(role.argv0) == "ssh-askpass-velvane" ? 1 : 0);
            EXPECT_EQ(test_support::read_file(out), "");
            EXPECT_TRUE(goes(role.title));
        }
    }
}

// The caller reads the answer from a pipe: once it has gone (the SSH client ended
// ssh-askpass-velvane, git ended) nobody holds the pipe's other end and the dialog ends.
TEST_F(dialog_ends, a_dialog_ends_when_its_caller_goes) {
    for (const role_case& role : roles) {
        SCOPED_TRACE(role.argv0);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        spawned dialog(test_support::test_binary("corvane"), {role.argv0, "get"}, ends[1], dir / "request");
        close(ends[1]);
        ASSERT_TRUE(shows(role.title));
        close(ends[0]);
        const std::optional<int> status = dialog.finish();
        ASSERT_TRUE(status) << "the dialog stayed";
        EXPECT_TRUE(goes(role.title));
    }
    // Through the relay, which the SSH client ends with SIGKILL as much as with SIGTERM.
    spawned relay(test_support::test_binary("ssh-askpass-velvane"),
                  {"ssh-askpass-velvane", "Enter passphrase for key:"});
    ASSERT_TRUE(shows("User Input Required"));
    ASSERT_EQ(kill(relay.pid(), SIGKILL), 0);
    EXPECT_TRUE(relay.finish());
    EXPECT_TRUE(goes("User Input Required")) << "the dialog stayed without its caller";
}

} // namespace
