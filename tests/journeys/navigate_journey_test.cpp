// Going to a branch by name in the real program: Navigate › Go to Branch… from the menu bar's keys,
// the branch typed into the palette and Enter. That the side branch's commit is then the one
// selected is checked through git: Repository › Cherry Pick Selected Commits copies exactly the
// selected commit onto the checked-out branch.
#include "corvane/milestone/milestone_support.h"

#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/xvfb.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace milestone;

void tap_chord(Display* peer, const std::vector<KeySym>& chord) {
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
    XSync(peer, False);
}

// Lower-case letters only, as a user types them.
void type_letters(Display* peer, const std::string& text) {
    for (char c : text)
        tap_chord(peer, {XStringToKeysym(std::string(1, c).c_str())});
}

void settle(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Every pixel of the screen; empty when no dump could be taken.
std::vector<uint32_t> screen_pixels(const std::string& display) {
    std::vector<uint32_t> pixels;
    const std::optional<test_support::window_dump> dump = test_support::take_screenshot(display);
    if (!dump)
        return pixels;
    pixels.reserve(size_t(dump->width()) * dump->height());
    for (uint32_t y = 0; y < dump->height(); ++y)
        for (uint32_t x = 0; x < dump->width(); ++x)
            pixels.push_back(dump->rgb(int(x), int(y)));
    return pixels;
}

// Waits a few seconds for the screen to show something else than before, then lets the
// program finish the frame; false when nothing changed.
bool screen_changes(const std::string& display, const std::vector<uint32_t>& before) {
    for (int i = 0; i < 40; ++i) {
        if (screen_pixels(display) != before) {
            settle(300);
            return true;
        }
        settle(100);
    }
    return false;
}

// Alt with a heading's access key, again when the first press showed nothing (the window may
// not have taken the keyboard yet); false when no menu came.
bool open_menu(Display* peer, const std::string& display, KeySym letter) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<uint32_t> before = screen_pixels(display);
        tap_chord(peer, {XK_Alt_L, letter});
        if (screen_changes(display, before))
            return true;
    }
    return false;
}

std::string git_line(const test_support::git_repository& repo, const std::vector<std::string>& arguments) {
    std::string out = repo.git(arguments);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(navigate_journey, go_to_branch_selects_the_branch_commit) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());

    // main moves on after "side" branches off; origin/main makes the branch command offered.
    test_support::git_repository repo;
    // The program's git runs with the session's empty home: the picker needs an identity.
    repo.git({"config", "user.name", "Journey User"});
    repo.git({"config", "user.email", "journey@example.com"});
    repo.write("README", "start\n");
    repo.commit_all("Start");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("side.txt", "side\n");
    repo.commit_all("Side work");
    repo.git({"checkout", "-q", "main"});
    repo.write("README", "start\nmain\n");
    repo.commit_all("Main line work");
    repo.git({"update-ref", "refs/remotes/origin/main", "main"});
    const std::string main_before = git_line(repo, {"rev-parse", "main"});
    const std::string side = git_line(repo, {"rev-parse", "side"});

    background_program corvane({"corvane", repo.path()});
    Display* peer = user.peer();
    const Window window = wait_for_window(peer, repo.path() + " - Corvane");
    ASSERT_NE(window, 0u) << "no window for the repository";
    // Without a window manager nothing gives the window the keyboard; do what one would.
    XSetInputFocus(peer, window, RevertToParent, CurrentTime);
    XFlush(peer);
    // The history and the working directory arrive after the window maps.
    settle(2500);

    // Alt+N opens Navigate; its access key r runs "Go to Branch…", which opens the palette's
    // branch step.
    const std::string& display = user.display_name();
    keep_screenshot(display, "navigate_journey_start.png");
    ASSERT_TRUE(open_menu(peer, display, XK_n)) << "Alt+N opened no menu";
    std::vector<uint32_t> before = screen_pixels(display);
    tap_chord(peer, {XK_r});
    ASSERT_TRUE(screen_changes(display, before)) << "Go to Branch showed nothing";
    settle(500);
    keep_screenshot(display, "navigate_journey_palette.png");
    type_letters(peer, "side");
    settle(500);
    before = screen_pixels(display);
    tap_chord(peer, {XK_Return});
    ASSERT_TRUE(screen_changes(display, before)) << "Enter changed nothing";
    settle(500);
    keep_screenshot(display, "navigate_journey_selected.png");

    // Alt+R opens Repository; its access key i cherry-picks the selected commits.
    ASSERT_TRUE(open_menu(peer, display, XK_r)) << "Alt+R opened no menu";
    tap_chord(peer, {XK_i});
    std::string subject;
    for (int i = 0; i < 100 && subject != "Side work"; ++i) {
        settle(100);
        subject = git_line(repo, {"log", "-1", "--format=%s", "main"});
    }
    keep_screenshot(user.display_name(), "navigate_journey_picked.png");
    EXPECT_EQ(subject, "Side work") << "the commit selected after Go to Branch was not side's";
    EXPECT_EQ(git_line(repo, {"rev-parse", "main~1"}), main_before) << "one commit was picked";
    EXPECT_EQ(git_line(repo, {"diff", "--name-only", side + "~1", side}),
              git_line(repo, {"diff", "--name-only", "main~1", "main"}))
        << "the pick carries side's change";
    EXPECT_EQ(git_line(repo, {"status", "--porcelain"}), "");
}

} // namespace
