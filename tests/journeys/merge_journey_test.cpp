// Merging by the Repository menu: Merge… asks for the branch in the palette, the typed branch opens
// the merge helper with it, and the helper's Merge button merges it into the current branch. The
// button is found where the program itself reports its controls (a Control+Alt click with the
// control-tree report on), so that neither the theme's colours nor the card's layout decide it.
// The merge is read back with git.
#include "journey_support.h"

#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using journey::reported_control;

// The merge helper's card: probed down the middle of the window, where the page centres its
// overlay below the tool bar.
std::optional<journey::screen_box> find_merge_card(Display* peer, const std::string& log,
                                                   const milestone::screen_area& area) {
    const int x = area.x + area.width / 2;
    for (int y = area.y + 4; y < area.y + area.height / 2; y += 6)
        for (const reported_control& control : journey::controls_at(peer, log, x, y))
            if (control.has_class("merge_helper_container"))
                return control.box;
    return std::nullopt;
}

// The helper's buttons sit in its last row, at the right: up from the card's bottom edge the first
// child of the card met is that row; leftwards from its right end the first button met is Merge,
// the one marked "dark" and "highlighted".
std::optional<journey::screen_box> find_merge_button(Display* peer, const std::string& log,
                                                     const journey::screen_box& card) {
    std::optional<journey::screen_box> row;
    for (int y = card.y1 - 1; y > card.centre_y() && !row; y -= 3) {
        const std::vector<reported_control> controls = journey::controls_at(peer, log, card.centre_x(), y);
        for (size_t i = 0; i + 1 < controls.size(); ++i)
            if (controls[i].has_class("merge_helper_container") &&
                controls[i + 1].depth > controls[i].depth) {
                row = controls[i + 1].box;
                break;
            }
    }
    if (!row)
        return std::nullopt;
    for (int y : {row->y0 + 4, row->centre_y()})
        for (int x = row->x1 - 1; x > row->centre_x(); x -= 4)
            for (const reported_control& control : journey::controls_at(peer, log, x, y))
                if (control.has_class("button_control") && control.has_attribute("dark") &&
                    control.has_attribute("highlighted"))
                    return control.box;
    return std::nullopt;
}

TEST(merge_journey, merge_a_chosen_branch_from_the_repository_menu) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    journey::enable_control_tree_reports();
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

    test_support::temp_dir logs;
    const std::string log = logs.path() + "/corvane.log";
    journey::corvane_window corvane(user, path, log);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // Repository › Merge…: the palette asks for the branch (main is the one merged into).
    journey::choose_menu_entry(peer, XK_r, XK_m);
    journey::corvane_window::settle();
    journey::type_text(peer, "feature");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_merge_palette.png");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    milestone::keep_screenshot(user.display_name(), "journey_merge_helper.png");

    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    const std::optional<journey::screen_box> card = find_merge_card(peer, log, area);
    ASSERT_TRUE(card) << "the program reports no merge helper";
    const std::optional<journey::screen_box> button = find_merge_button(peer, log, *card);
    ASSERT_TRUE(button) << "the program reports no Merge button in the helper";
    journey::end_reports(peer, area);
    journey::click_at(peer, button->centre_x(), button->centre_y());

    std::string seen;
    const std::string parents = " " + main_before + " " + feature;
    EXPECT_TRUE(journey::wait_until([&] {
        seen = journey::git_text(path, {"rev-list", "--parents", "-1", "HEAD"});
        return seen.size() > parents.size() && seen.ends_with(parents);
    })) << "HEAD and its parents: "
        << seen;
    EXPECT_EQ(journey::git_text(path, {"symbolic-ref", "--short", "HEAD"}), "main");
    EXPECT_EQ(test_support::read_file(path + "/feature.txt"), "feature\n");
    EXPECT_EQ(journey::git_text(path, {"status", "--porcelain"}), "");
    // The history shows the merge once the program has read the new HEAD.
    journey::corvane_window::settle(std::chrono::milliseconds(1000));
    milestone::keep_screenshot(user.display_name(), "journey_merged.png");
}

} // namespace
