// Branches and tags by the Repository menu: Create Branch… asks for the name in the palette and
// checks the new branch out, Create Tag… asks for a name and an optional message, Checkout… lists
// the branches to pick from. Each outcome is read back with git.
#include "journey_support.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(branch_tag_checkout_journey, create_a_branch_a_tag_and_check_out_by_the_repository_menu) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // Repository › Create Branch…: the palette asks for the name; blanks become dashes.
    journey::choose_menu_entry(peer, XK_r, XK_b);
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_create_branch_palette.png");
    journey::type_text(peer, "my topic");
    journey::press(peer, {XK_Return});
    std::string seen;
    EXPECT_TRUE(journey::wait_for_git(path, {"symbolic-ref", "--short", "HEAD"}, "my-topic", &seen))
        << "HEAD is on " << seen;
    EXPECT_EQ(journey::git_text(path, {"branch", "--list", "--format=%(refname:short)"}), "main\nmy-topic");

    // Repository › Create Tag…: a name, then the message step (left empty: a lightweight tag).
    journey::choose_menu_entry(peer, XK_r, XK_t);
    journey::corvane_window::settle();
    journey::type_text(peer, "v1.0");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_create_tag_message.png");
    journey::press(peer, {XK_Return});
    EXPECT_TRUE(journey::wait_for_git(path, {"tag", "--list"}, "v1.0", &seen)) << "tags: " << seen;
    EXPECT_EQ(journey::git_text(path, {"rev-parse", "v1.0"}), journey::git_text(path, {"rev-parse", "HEAD"}));
    EXPECT_EQ(journey::git_text(path, {"cat-file", "-t", "v1.0"}), "commit");

    // Repository › Checkout…: the branches are listed; typing narrows them to main.
    journey::choose_menu_entry(peer, XK_r, XK_k);
    journey::corvane_window::settle();
    journey::type_text(peer, "main");
    journey::corvane_window::settle(200ms);
    milestone::keep_screenshot(user.display_name(), "journey_checkout_palette.png");
    journey::press(peer, {XK_Return});
    EXPECT_TRUE(journey::wait_for_git(path, {"symbolic-ref", "--short", "HEAD"}, "main", &seen))
        << "HEAD is on " << seen;
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_branch_tag_checkout.png");
}

} // namespace
