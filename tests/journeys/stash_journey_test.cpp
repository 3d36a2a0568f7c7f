// Stashing by the Repository menu: Stash Changes… offers its flags and then asks for a message,
// the stash carries the typed message and leaves the work tree clean; Pop Stash brings the change
// back. Each outcome is read back with git.
#include "journey_support.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

TEST(stash_journey, stash_with_a_typed_message_and_pop_it_by_the_repository_menu) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    repository->write("README", "journey\nhalf done\n");
    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // Repository › Stash Changes…: the flag list starts on "stash"; then the message.
    journey::choose_menu_entry(peer, XK_r, XK_a);
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_stash_flags.png");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle();
    journey::type_text(peer, "Half done: the README");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_stash_message.png");
    journey::press(peer, {XK_Return});
    std::string seen;
    EXPECT_TRUE(journey::wait_for_git(path, {"stash", "list", "--format=%gs"},
                                      "On main: Half done: the README", &seen))
        << "stashes: " << seen;
    EXPECT_EQ(journey::git_text(path, {"status", "--porcelain"}), "");

    // Repository › Pop Stash: the change is back and the stash is gone.
    journey::choose_menu_entry(peer, XK_r, XK_o);
    EXPECT_TRUE(journey::wait_for_git(path, {"stash", "list"}, "", &seen)) << "stashes: " << seen;
    EXPECT_EQ(journey::git_text(path, {"status", "--porcelain"}), " M README");
    EXPECT_EQ(test_support::read_file(path + "/README"), "journey\nhalf done\n");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_stash_popped.png");
}

} // namespace
