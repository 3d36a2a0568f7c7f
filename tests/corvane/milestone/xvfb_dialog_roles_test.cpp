// The dialog roles with the real programs on Xvfb: ssh-keygen reads an encrypted key through the
// built ssh-askpass-velvane, git's credential fill gets the typed password from
// git-credential-velvane, Escape and yes/no answers behave, and no secret reaches standard error or
// a file under the temporary home.
#include "corvane/milestone/milestone_support.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. Handing it to posix_spawnp lets the child see the
// variables set with setenv before it starts.
extern char** environ;

namespace {

using namespace milestone;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, with no error reported.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program in a session of its own (no terminal), standard input from a file, both outputs into
// files of the folder.
class captured_program {
public:
    // All three files have fixed names in the folder, and a new program truncates them. With a
    // shared folder, read one program's output before starting the next.
    captured_program(const std::vector<std::string>& argv, const std::string& folder,
                     const std::string& input = "")
        : out_(folder + "/out"), err_(folder + "/err") {
        const std::string in_path = folder + "/in";
        // Written before the spawn, because the child opens it as its standard input while
        // starting.
        test_support::write_file(in_path, input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A new session has no controlling terminal, so the child cannot open /dev/tty and must
        // ask through the dialog programs.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        // The spawn call wants writable, null-terminated pointers. They point into this copy,
        // which must stay alive and unchanged until the call returns.
        std::vector<std::string> copy = argv;
        std::vector<char*> pointers;
        for (std::string& a : copy)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        // posix_spawnp returns an error number instead of setting errno. With pid_ at -1, finish
        // gives -1 and the destructor does nothing.
        if (posix_spawnp(&pid_, pointers[0], &actions, &attributes, pointers.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // Deals with a child that finish was not called for, as when a failed assertion leaves the
    // test early; it is given no time to end by itself.
    ~captured_program() {
        if (pid_ > 0) {
            int status = 0;
            test_support::wait_for_child(pid_, status, 0);
        }
    }
    // The exit code, or -1 when it did not end within ten seconds (it is killed then).
    int finish() {
        int status = 0;
        const bool ended = pid_ > 0 && test_support::wait_for_child(pid_, status, 10000);
        // Forgets the process once it has been waited for, since the system may reuse its number.
        // A second call therefore returns -1.
        pid_ = -1;
        // Death by a signal also gives -1, which no exit code can equal, as those run from 0 to
        // 255.
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return read_file(out_); }
    std::string err() const { return read_file(err_); }

private:
    pid_t pid_ = -1;
    std::string out_;
    std::string err_;
};

// Each test gets a fresh display session and folder. A skip or a failed assertion in SetUp keeps
// the test's body from running.
class dialog_roles : public testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb"))
            GTEST_SKIP() << "needs Xvfb";
        ASSERT_TRUE(user.start_display());
        // Set before any child starts, since children take a copy of the environment. "force"
        // makes OpenSSH use the askpass program whether or not a terminal is there.
        setenv("SSH_ASKPASS", test_support::test_binary("ssh-askpass-velvane").c_str(), 1);
        setenv("SSH_ASKPASS_REQUIRE", "force", 1);
    }

    // The dialog, focused as a window manager would focus it.
    Window dialog(const char* title) {
        const Window w = wait_for_window(user.peer(), title);
        // Zero means that no such window came up; it is returned untouched for the caller's
        // assertion.
        if (w) {
            XSetInputFocus(user.peer(), w, RevertToParent, CurrentTime);
            // Waits until the server has handled the focus change, so the pause below starts from
            // there.
            XSync(user.peer(), False);
            // Let the program see its focus before the keys arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return w;
    }
    // Shift goes down before the key and comes up after it, because the server works out the
    // character from the modifiers held at the press. The key codes come from the server's current
    // keyboard map.
    void key(KeySym symbol, bool shift = false) {
        Display* d = user.peer();
        const KeyCode code = XKeysymToKeycode(d, symbol);
        const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Takes ASCII letters and digits only, as their keysym names are the characters themselves; a
    // hyphen, for one, is named "minus". A capital is sent as its small letter with Shift: 'A'
    // becomes 'a' with Shift held.
    void type(const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            key(XStringToKeysym(std::string(1, upper ? char(c - 'A' + 'a') : c).c_str()), upper);
        }
    }
    // Whether any file under the home folder holds the text.
    static bool home_holds(const std::string& text) {
        const char* home = std::getenv("HOME");
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(home, error)) {
            // Reads each regular file whole and searches its raw bytes, so the text is found only
            // where it stands unencoded.
            if (entry.is_regular_file(error) && read_file(entry.path()).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    user_session user;
    test_support::temp_dir dir;
};

TEST_F(dialog_roles, ssh_keygen_reads_an_encrypted_key_through_the_askpass_program) {
    const std::string key_file = dir / "key";
    const test_support::command_output made = test_support::run_command(
        {"ssh-keygen", "-q", "-t", "ed25519", "-N", "Zq7passphrase", "-C", "", "-f", key_file});
    ASSERT_EQ(made.exit_code, 0) << made.err;

    // With -y ssh-keygen prints the public key of a private key file, which it must decrypt first,
    // so it stops for the passphrase.
    captured_program keygen({"ssh-keygen", "-y", "-f", key_file}, dir.path());
    ASSERT_NE(dialog("User Input Required"), 0u) << "no passphrase dialog";
    type("Zq7passphrase");
    key(XK_Return);
    ASSERT_EQ(keygen.finish(), 0) << keygen.err();
    std::istringstream public_key(read_file(key_file + ".pub"));
    std::string kind, body;
    public_key >> kind >> body;
    // Only the key type and body are compared, as a comment may follow them. For ed25519 that is
    // 11 + 1 + 68 = 80 characters.
    EXPECT_EQ(keygen.out().substr(0, kind.size() + 1 + body.size()), kind + " " + body);
    EXPECT_EQ(keygen.err().find("Zq7passphrase"), std::string::npos);
    EXPECT_FALSE(home_holds("Zq7passphrase")) << "the passphrase reached a file";
}

// Three askpass runs share one folder, so the first two stand in blocks of their own and are
// finished before the next one starts.
TEST_F(dialog_roles, escape_cancels_and_a_yes_no_prompt_takes_only_yes_or_no) {
    {
        captured_program prompt({test_support::test_binary("ssh-askpass-velvane"), "Enter passphrase: "},
                                dir.path());
        ASSERT_NE(dialog("User Input Required"), 0u);
        type("abc");
        key(XK_Escape);
        // Exit code 1 tells the calling program that the prompt was cancelled, even though text
        // had been typed.
        EXPECT_EQ(prompt.finish(), 1);
        EXPECT_EQ(prompt.out(), "");
    }
    const std::string question = "Are you sure you want to continue connecting (yes/no)?";
    {
        captured_program refused({test_support::test_binary("ssh-askpass-velvane"), question}, dir.path());
        ASSERT_NE(dialog("User Input Required"), 0u);
        // Capitals are refused, while the same word in small letters is accepted further down.
        type("YES");
        key(XK_Return);
        // The refusal's message box (titled with the program's name) is answered; the dialog stays.
        ASSERT_NE(dialog("Corvane"), 0u) << "no refusal";
        EXPECT_TRUE(window_titled(user.peer(), "User Input Required"))
            << "a refused answer closed the dialog";
        // The message box has the focus from the dialog call above, so this Return closes it. The
        // prompt must then be focused again before Escape can reach it.
        key(XK_Return);
        ASSERT_NE(dialog("User Input Required"), 0u);
        key(XK_Escape);
        EXPECT_EQ(refused.finish(), 1);
        EXPECT_EQ(refused.out(), "");
    }
    captured_program accepted({test_support::test_binary("ssh-askpass-velvane"), question}, dir.path());
    ASSERT_NE(dialog("User Input Required"), 0u);
    type("yes");
    key(XK_Return);
    EXPECT_EQ(accepted.finish(), 0) << accepted.err();
    // The answer is printed with a line end, as ssh reads one line from its askpass program.
    EXPECT_EQ(accepted.out(), "yes\n");
}

TEST_F(dialog_roles, git_credential_fill_returns_the_typed_password) {
    const std::string helper = test_support::test_binary("git-credential-velvane");
    // Keeps the machine's system-wide git configuration, and any credential helper named there,
    // out of the test. The next variable stops git from asking at a terminal.
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
    captured_program fill(
        {"git", "-c", "credential.helper=", "-c", "credential.helper=" + helper, "credential", "fill"},
        dir.path(), "protocol=https\nhost=example.com\nusername=alice\n\n");
    ASSERT_NE(dialog("Authentication Required"), 0u);
    // The user name is given, so the password field has the focus.
    type("Hunter2pw");
    key(XK_Return);
    ASSERT_EQ(fill.finish(), 0) << fill.err();
    // git prints the completed description, so the given user name comes back beside the typed
    // password.
    EXPECT_NE(fill.out().find("username=alice\n"), std::string::npos) << fill.out();
    EXPECT_NE(fill.out().find("password=Hunter2pw\n"), std::string::npos) << fill.out();
    EXPECT_EQ(fill.err().find("Hunter2pw"), std::string::npos);
    EXPECT_FALSE(home_holds("Hunter2pw")) << "the password reached a file";

    // Runs the helper directly, with the action git would pass it. It reuses the folder, so the
    // checks on the first run's output have to stand above.
    captured_program cancelled({helper, "get"}, dir.path(), "protocol=https\nhost=example.com\n");
    ASSERT_NE(dialog("Authentication Required"), 0u);
    key(XK_Escape);
    // Unlike the askpass program, a cancelled helper ends with 0 and prints nothing, which git
    // takes as having no credentials to offer.
    EXPECT_EQ(cancelled.finish(), 0);
    EXPECT_EQ(cancelled.out(), "");
}

} // namespace
