// Keys typed faster than the program opens what they are meant for: the menu's access key pressed
// before the menu has shown, and a commit id typed before Go to Commit's picker has opened. The
// whole sequence is sent at once, so that every key waits in the program's queue while the menu
// and then the picker are being made; each must still reach the menu or the picker, in the order
// typed. That the picker went to the right commit is checked through git: Repository › Cherry Pick
// Selected Commits copies exactly the selected commit onto the checked-out branch.
#include "journey_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The key events of one chord, queued behind whatever was sent before and not waited for.
void queue_chord(Display* peer, const std::vector<KeySym>& chord) {
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
}

TEST(typing_ahead_journey, keys_typed_while_the_menu_and_the_picker_open_reach_them_in_order) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    // A side branch whose commit Go to Commit is to find, and main moved on past the fork, so that
    // the cherry-pick has something to copy.
    repository->git({"checkout", "-q", "-b", "side"});
    repository->write("side.txt", "side\n");
    repository->commit_all("Side work");
    repository->git({"checkout", "-q", "main"});
    repository->write("README", "start\nmain\n");
    repository->commit_all("Main line work");
    repository->git({"update-ref", "refs/remotes/origin/main", "main"});
    const std::string side = journey::git_text(path, {"rev-parse", "side"});
    const std::string prefix = side.substr(0, 10);

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // Navigate's menu (Alt+N), its access key o for Go to Commit…, the id and Enter, in one go.
    queue_chord(peer, {XK_Alt_L, XK_n});
    queue_chord(peer, {XK_o});
    for (char c : prefix)
        queue_chord(peer, {XStringToKeysym(std::string(1, c).c_str())});
    queue_chord(peer, {XK_Return});
    XSync(peer, False);
    // The menu and the picker have come and gone once no popup shows and the screen is quiet.
    journey::corvane_window::settle(std::chrono::milliseconds(1500));
    milestone::keep_screenshot(user.display_name(), "journey_typing_ahead_went_to.png");

    journey::choose_menu_entry(peer, XK_r, XK_i);
    std::string subject;
    EXPECT_TRUE(journey::wait_for_git(path, {"log", "-1", "--format=%s", "main"}, "Side work", &subject))
        << "the commit selected after typing \"" << prefix << "\" into Go to Commit was not side's; main's "
        << "last commit is \"" << subject << "\"";
    milestone::keep_screenshot(user.display_name(), "journey_typing_ahead_picked.png");
}

} // namespace
