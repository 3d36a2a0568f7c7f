// Merging by the Repository menu: Merge… lists the other branches in the palette, the chosen one
// opens the merge helper with it, and the helper's Merge button merges it into the current branch.
// The merge commit is read back with git.
#include "journey_support.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

TEST(merge_journey, merge_a_chosen_branch_from_the_repository_menu) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    repository->git({"checkout", "-q", "-b", "feature"});
    repository->write("feature.txt", "feature\n");
    repository->commit_all("Feature work");
    repository->git({"checkout", "-q", "main"});
    repository->write("main.txt", "main\n");
    repository->commit_all("Main line work");
    const std::string feature = journey::git_text(path, {"rev-parse", "feature"});
    const std::string main_before = journey::git_text(path, {"rev-parse", "main"});

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // Repository › Merge…: the palette lists feature (main is the branch merged into).
    journey::choose_menu_entry(peer, XK_r, XK_m);
    journey::corvane_window::settle();
    journey::type_text(peer, "feature");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_merge_palette.png");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    milestone::keep_screenshot(user.display_name(), "journey_merge_helper.png");

    // The helper's two buttons are the only plain buttons on the screen: Cancel, then Merge.
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    const journey::screen_box buttons =
        journey::find_colour(user.display_name(), journey::button_rim_colour,
                             {area.x, area.y, area.x + area.width - 1, area.y + area.height - 1});
    ASSERT_FALSE(buttons.empty()) << "no buttons on the screen";
    journey::click_at(peer, buttons.x1 - (buttons.x1 - buttons.x0) / 4, buttons.centre_y());

    std::string seen;
    const std::string parents = " " + main_before + " " + feature;
    EXPECT_TRUE(journey::wait_until([&] {
        seen = journey::git_text(path, {"rev-list", "--parents", "-1", "HEAD"});
        return seen.size() > parents.size() && seen.ends_with(parents);
    })) << "HEAD and its parents: "
        << seen;
    EXPECT_EQ(journey::git_text(path, {"symbolic-ref", "--short", "HEAD"}), "main");
    EXPECT_EQ(test_support::read_file(path + "/feature.txt"), "feature\n");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_merged.png");
}

} // namespace
