// The command palette of the real program as a user reaches it: Ctrl+Shift+P in a repository
// window, a few letters of the command, Enter, and the answers its steps ask for. Stage All stages
// every change, Create Branch makes and checks out the typed branch, Commit leads to the message
// box where Ctrl+Enter commits the typed message, and Fetch fetches from a remote on this machine.
// Only XTest keys reach the program; git says what happened.
#include "corvane/milestone/milestone_support.h"

#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace milestone;

void palette_journey_wait(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Whether the test turns true within the time a sanitized program on a loaded machine needs.
bool palette_journey_until(const std::function<bool()>& test, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (test())
            return true;
        palette_journey_wait(50);
    }
    return test();
}

// The keys of one chord pressed in order and released in reverse, then a moment for the program.
void palette_journey_press(Display* peer, const std::vector<KeySym>& chord, int settle_ms = 120) {
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
    XSync(peer, False);
    palette_journey_wait(settle_ms);
}

// Letters, digits and blanks, as typed on the keyboard.
void palette_journey_type(Display* peer, const std::string& text) {
    for (char c : text) {
        if (c == ' ')
            palette_journey_press(peer, {XK_space}, 30);
        else if (std::isupper(static_cast<unsigned char>(c)))
            palette_journey_press(
                peer, {XK_Shift_L, XStringToKeysym(std::string(1, char(std::tolower(c))).c_str())}, 30);
        else
            palette_journey_press(peer, {XStringToKeysym(std::string(1, c).c_str())}, 30);
    }
    palette_journey_wait(400);
}

// Opens the palette, narrows it to the command and picks the first row.
void palette_journey_choose(Display* peer, const std::string& command) {
    palette_journey_press(peer, {XK_Control_L, XK_Shift_L, XK_p}, 800);
    palette_journey_type(peer, command);
    palette_journey_press(peer, {XK_Return}, 600);
}

std::string palette_journey_git(const std::string& directory, const std::vector<std::string>& arguments) {
    return test_support::git(directory, arguments).out;
}

TEST(palette_journey, the_palette_stages_all_creates_a_branch_commits_and_fetches) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());
    Display* peer = user.peer();

    // A remote on this machine, a clone of it with a changed and a new file, and a commit on the
    // remote that the clone has not fetched yet.
    test_support::git_repository remote({"--bare"});
    test_support::git_repository work;
    const std::string& path = work.path();
    work.git({"config", "user.name", "Palette User"});
    work.git({"config", "user.email", "palette@example.com"});
    work.write("a.txt", "one\n");
    work.commit_all("first");
    std::string branch = work.git({"symbolic-ref", "--short", "HEAD"});
    branch.pop_back();
    work.git({"remote", "add", "origin", remote.path()});
    work.git({"push", "-q", "origin", branch});
    work.git({"branch", "--set-upstream-to=origin/" + branch});
    test_support::temp_dir elsewhere;
    test_support::git_ok(elsewhere.path(), {"clone", "-q", remote.path(), "other"});
    const std::string other = elsewhere / "other";
    test_support::write_file(other + "/b.txt", "from elsewhere\n");
    test_support::git_ok(other, {"add", "b.txt"});
    test_support::git_ok(other, {"-c", "user.name=Other", "-c", "user.email=other@example.com", "commit",
                                 "-q", "-m", "elsewhere"});
    test_support::git_ok(other, {"push", "-q", "origin", branch});
    const std::string remote_tip = test_support::git_ok(other, {"rev-parse", "HEAD"});
    work.write("a.txt", "one\ntwo\n");
    work.write("new.txt", "new\n");

    background_program corvane({"corvane", path});
    const Window window = wait_for_window(peer, path + " - Corvane");
    ASSERT_NE(window, 0u) << "no window for the repository";
    // The keyboard goes to the window, as a window manager would give it; the history loads, and
    // a click on the history puts the focus there.
    palette_journey_wait(1500);
    XSetInputFocus(peer, window, RevertToParent, CurrentTime);
    XSync(peer, False);
    palette_journey_wait(300);
    const screen_area area = client_area(peer, window);
    XTestFakeMotionEvent(peer, -1, area.x + area.width / 3, area.y + area.height / 2, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XSync(peer, False);
    palette_journey_wait(500);

    // The list of what is enabled here, for whoever reviews the run.
    palette_journey_press(peer, {XK_Control_L, XK_Shift_L, XK_p}, 1000);
    keep_screenshot(user.display_name(), "palette_journey_list.png");
    palette_journey_type(peer, "Stage All");
    keep_screenshot(user.display_name(), "palette_journey_stage_all.png");
    palette_journey_press(peer, {XK_Return}, 300);
    EXPECT_TRUE(palette_journey_until([&] {
        return palette_journey_git(path, {"status", "--porcelain"}) == "M  a.txt\nA  new.txt\n";
    })) << "Stage All left: "
        << palette_journey_git(path, {"status", "--porcelain"});

    // Create Branch asks for the name.
    palette_journey_choose(peer, "Create Branch");
    keep_screenshot(user.display_name(), "palette_journey_branch_name.png");
    palette_journey_type(peer, "topic");
    palette_journey_press(peer, {XK_Return}, 300);
    EXPECT_TRUE(palette_journey_until([&] {
        return palette_journey_git(path, {"symbolic-ref", "--short", "HEAD"}) == "topic\n";
    })) << "HEAD is "
        << palette_journey_git(path, {"symbolic-ref", "--short", "HEAD"});

    // Commit asks how to commit; with no message yet it leads to the message box, where the typed
    // message is committed with Ctrl+Enter.
    palette_journey_choose(peer, "Commit");
    keep_screenshot(user.display_name(), "palette_journey_commit_mode.png");
    palette_journey_press(peer, {XK_Return}, 800);
    palette_journey_type(peer, "Palette journey commit");
    keep_screenshot(user.display_name(), "palette_journey_message.png");
    palette_journey_press(peer, {XK_Control_L, XK_Return}, 300);
    EXPECT_TRUE(palette_journey_until([&] {
        return palette_journey_git(path, {"log", "-1", "--format=%s"}) == "Palette journey commit\n";
    })) << "the last commit is "
        << palette_journey_git(path, {"log", "-1", "--format=%s"});
    EXPECT_EQ(palette_journey_git(path, {"show", "--name-only", "--format=", "HEAD"}), "a.txt\nnew.txt\n");
    EXPECT_EQ(palette_journey_git(path, {"status", "--porcelain"}), "");
    EXPECT_EQ(palette_journey_git(path, {"rev-parse", "--abbrev-ref", "HEAD"}), "topic\n");

    // Fetch asks for the mode; the only remote is taken without asking.
    palette_journey_choose(peer, "Fetch");
    keep_screenshot(user.display_name(), "palette_journey_fetch_mode.png");
    palette_journey_press(peer, {XK_Return}, 300);
    EXPECT_TRUE(palette_journey_until([&] {
        return palette_journey_git(path, {"rev-parse", "refs/remotes/origin/" + branch}) == remote_tip;
    })) << "origin/"
        << branch << " is " << palette_journey_git(path, {"rev-parse", "refs/remotes/origin/" + branch});
    keep_screenshot(user.display_name(), "palette_journey_done.png");
}

} // namespace
