// What the command palette's lists show a user: the row Enter will run is marked across the list and
// the mark follows the arrow keys; a branch picker shows whole names while the list has room for
// them; and Go to Commit with an id prefix two commits share says that it cannot find the commit
// instead of going to whichever row ranked first. The marks are read off the screen, the rows'
// extents from the program's own control reports.
#include "journey_support.h"

#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using journey::reported_control;
using journey::screen_box;

// The light theme's colour of a marked (selected) row, and of the kind box of a local branch.
constexpr uint32_t selected_row_colour = 0xcfe0fa;
constexpr uint32_t local_branch_kind_colour = 0x2366c2;

// The band of screen lines inside the area that hold a run of the colour at least min_width pixels
// long, the topmost such band only; empty when there is none.
screen_box colour_band(const std::string& display, uint32_t rgb, const milestone::screen_area& area,
                       int min_width) {
    screen_box band;
    const std::optional<test_support::window_dump> screen = test_support::take_screenshot(display);
    if (!screen)
        return band;
    const int x_end = std::min<int>(area.x + area.width, int(screen->width()));
    const int y_end = std::min<int>(area.y + area.height, int(screen->height()));
    for (int y = std::max(area.y, 0); y < y_end; ++y) {
        int run = 0, longest = 0, longest_end = 0;
        for (int x = std::max(area.x, 0); x < x_end; ++x) {
            run = screen->rgb(x, y) == rgb ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                longest_end = x;
            }
        }
        if (longest >= min_width) {
            if (band.empty())
                band = {longest_end - longest + 1, y, longest_end, y};
            band.x0 = std::min(band.x0, longest_end - longest + 1);
            band.x1 = std::max(band.x1, longest_end);
            band.y1 = y;
        } else if (!band.empty()) {
            break;
        }
    }
    return band;
}

TEST(palette_rows_journey, the_row_enter_runs_is_marked_across_the_list_and_follows_the_keys) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    journey::corvane_window corvane(user, repository->path());
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();
    const std::string& display = user.display_name();
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());

    journey::press(peer, {XK_Control_L, XK_Shift_L, XK_p});
    screen_box first;
    // A marked row reads as one band across the list: wider than half the window, so wider than
    // any name in it and than the side bar's marked row.
    EXPECT_TRUE(journey::wait_until([&] {
        first = colour_band(display, selected_row_colour, area, area.width / 2);
        return !first.empty();
    })) << "no row of the palette is marked";
    milestone::keep_screenshot(display, "journey_palette_marked_row.png");
    if (first.empty())
        return;
    EXPECT_LT(first.y1 - first.y0, 40) << "one row is marked, not a block of them";

    // Down moves the mark to the next row: the band keeps its size and moves by its height.
    journey::press(peer, {XK_Down});
    screen_box second;
    EXPECT_TRUE(journey::wait_until([&] {
        second = colour_band(display, selected_row_colour, area, area.width / 2);
        return !second.empty() && second.y0 > first.y0;
    })) << "the mark stayed on the first row";
    EXPECT_GE(second.y0, first.y1 - 1) << "the next row, below the first";
    EXPECT_EQ(second.y1 - second.y0, first.y1 - first.y0);
    EXPECT_EQ(second.x0, first.x0);
    EXPECT_EQ(second.x1, first.x1);
}

TEST(palette_rows_journey, a_branch_picker_shows_whole_names_while_the_list_has_room) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    journey::enable_control_tree_reports();
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    // Local and remote branches: the picker marks their kinds, main first.
    repository->git({"branch", "topic/conflict-b"});
    repository->git({"update-ref", "refs/remotes/origin/main", "main"});
    repository->git({"update-ref", "refs/remotes/origin/topic/conflict-b", "main"});

    test_support::temp_dir logs;
    const std::string log = logs.path() + "/corvane.log";
    journey::corvane_window corvane(user, path, log);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();
    const std::string& display = user.display_name();
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    const screen_box window_box{area.x, area.y, area.x + area.width - 1, area.y + area.height - 1};

    // Repository › Checkout…: local branches, remote branches and tags, each with its kind box.
    journey::choose_menu_entry(peer, XK_r, XK_k);
    screen_box kinds;
    ASSERT_TRUE(journey::wait_until([&] {
        kinds = journey::find_colour(display, local_branch_kind_colour, window_box);
        return !kinds.empty();
    })) << "the picker shows no local branch";
    // Names are drawn some moments after the list opens: what they show then is what stays.
    journey::corvane_window::settle(std::chrono::milliseconds(1500));
    milestone::keep_screenshot(display, "journey_checkout_branch_names.png");

    // The first row is main's: its name starts just right of its kind box.
    const std::vector<reported_control> report = journey::controls_at(peer, log, kinds.x1 + 14, kinds.y0 + 4);
    journey::end_reports(peer, area);
    std::optional<screen_box> row, text_area, name;
    for (const reported_control& control : report) {
        if (control.has_class("mini_quick_panel_row"))
            row = control.box;
        else if (control.has_class("symbol_container"))
            text_area = control.box;
        else if (control.has_class("quick_panel_label"))
            name = control.box;
    }
    ASSERT_TRUE(row && text_area && name) << "the report shows no row with a name there";
    // The row's text reaches across the row, and the name takes only what it needs of it: a name
    // that filled its whole text area to the edge would be one cut to fit.
    EXPECT_GE(text_area->x1, row->x1 - 24) << "the row's text stops short of the row";
    EXPECT_LT(name->x1 + 100, text_area->x1)
        << "the name \"main\" is squeezed into " << name->x1 - name->x0 + 1 << " pixels of a row "
        << row->x1 - row->x0 + 1 << " wide";
}

TEST(palette_rows_journey, go_to_commit_with_a_prefix_two_commits_share_says_it_cannot_find_one) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    // A thousand commits made in one go: some two of them share the first four digits of their ids.
    const std::string start = journey::git_text(path, {"rev-parse", "main"});
    std::string stream;
    for (int i = 0; i < 1000; ++i) {
        const std::string message = "commit " + std::to_string(i) + "\n";
        stream += "commit refs/heads/main\nmark :" + std::to_string(i + 1) + "\n";
        stream += "committer Journey <journey@example.com> " + std::to_string(1700000000 + i) + " +0000\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        stream += "from " + (i > 0 ? ":" + std::to_string(i) : start) + "\n\n";
    }
    repository->git({"fast-import", "--quiet"}, stream);
    std::map<std::string, int> counts;
    const std::string ids = journey::git_text(path, {"rev-list", "main"});
    for (size_t at = 0; at + 40 <= ids.size(); at += 41)
        ++counts[ids.substr(at, 4)];
    std::string shared;
    for (const auto& [prefix, count] : counts)
        if (count == 2 && shared.empty())
            shared = prefix;
    ASSERT_FALSE(shared.empty()) << "no two of a thousand commits share their first four digits";

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();
    // The history is long enough that the list takes a moment to fill.
    journey::corvane_window::settle(std::chrono::milliseconds(1500));

    // Navigate › Go to Commit…, the shared prefix, Enter.
    journey::choose_menu_entry(peer, XK_n, XK_o);
    journey::corvane_window::settle(std::chrono::milliseconds(1500));
    journey::type_text(peer, shared);
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    journey::press(peer, {XK_Return});
    // The program answers with its message box (titled with its name), not with a commit.
    EXPECT_TRUE(journey::wait_until([&] { return milestone::window_titled(peer, "Corvane"); },
                                    std::chrono::seconds(10)))
        << "Enter on \"" << shared << "\" showed no message";
    milestone::keep_screenshot(user.display_name(), "journey_go_to_commit_shared_prefix.png");
    journey::press(peer, {XK_Return});
}

} // namespace
