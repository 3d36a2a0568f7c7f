// The repository window on the X11 backend under Xvfb, in the light and the dark theme, through the
// scenes that once drew wrong: the side bar, the Changes/Tree switch, the merge helper, a tool tip,
// git's failure output, the quick panel and the release notes. A tool tip must lie beside what it describes,
// never over it; each scene's screenshot is kept beside the test programs (drawing_<theme>_<scene>.png).
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/self_update/changelog_window.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/folders/data_folders.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/support/texture_files.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "support/xvfb.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/loader/resource_loader.h"

#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace milestone;

bool scene_has_class(const control* c, const std::string& word) {
    const std::string text = c && c->class_text() ? c->class_text() : "";
    return (" " + text + " ").find(" " + word + " ") != std::string::npos;
}

// Serves the loop for a while, so that animations and delays run out.
void scene_pump_for(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        px_pump_message_loop(5);
}

// The viewable top-level windows other than main (tool tips, hints, panels), with their rectangles
// on the screen.
std::vector<rect> scene_other_windows(Display* display, Window main) {
    std::vector<rect> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (children[i] == main || !XGetWindowAttributes(display, children[i], &a) ||
            a.map_state != IsViewable)
            continue;
        out.push_back({double(a.x), double(a.y), double(a.x + a.width), double(a.y + a.height)});
    }
    if (children)
        XFree(children);
    return out;
}

bool scene_overlap(const rect& a, const rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

struct scene_theme {
    const char* name;
    const char* file;
};

class xvfb_drawing : public testing::TestWithParam<scene_theme> {};

TEST_P(xvfb_drawing, scenes_draw_and_tool_tips_lie_beside_their_controls) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());
    auto repo = make_history_repository("drawn");
    const std::string name = GetParam().name;
    auto shot = [&](const std::string& scene) {
        scene_pump_for(400);
        keep_screenshot(user.display_name(), "drawing_" + name + "_" + scene + ".png");
    };

    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    // The platform goes down however the scenes end, so that the next theme starts afresh.
    struct platform_shutdown {
        ~platform_shutdown() { px_shutdown(); }
    } shutdown;
    {
        test_support::temp_dir home;
        test_support::write_file(home.path() + "/data/Packages/User/Preferences.velvane-settings",
                                 std::string("{\"theme\": \"") + GetParam().file + "\"}");
        in_process_application shell(home.path());
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.app().open_repository(repo->path(), true));
        window* w = shell.app().windows()[0];
        repo_client_control* tab = main_application::current_tab(w);
        auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
        ASSERT_TRUE(browse);
        ASSERT_TRUE(test_support::pump_until([&] {
            return tab->model().is_ready() && browse->page().repository_loaded &&
                   browse->page().history.rows.size() >= 2;
        }));
        const Window x_window = wait_for_window(user.peer(), repo->path() + " - Corvane");
        ASSERT_NE(x_window, 0u);
        control* root = w->get_root_control();
        shot("side_bar");

        // A commit's details with the Changes/Tree switch.
        tab->post({browse_page_message{browse_messages::set_history_selection{index_set({{1, 2}})}}});
        tab->post({browse_page_message{browse_messages::show_table_of_contents{}}});
        EXPECT_TRUE(test_support::pump_until([&] {
            return find_control(
                root, [](control* c) { return scene_has_class(c, "table_of_contents_style_container"); });
        }));
        shot("changes_tree_switch");

        // A tool tip of a side-bar tab lies beside the tab, not over its text.
        control* tip_target = find_control(root, [](control* c) {
            return scene_has_class(c, "tab") && c->has_tool_tip({1, 1}) && c->bounds().x1 > c->bounds().x0;
        });
        ASSERT_NE(tip_target, nullptr);
        const rect target = tip_target->bounds_in_window();
        const screen_area area = client_area(user.peer(), x_window);
        const int px = area.x + int((target.x0 + target.x1) / 2);
        const int py = area.y + int((target.y0 + target.y1) / 2);
        // A click gives the window the focus tool tips need; then the pointer rests.
        XTestFakeMotionEvent(user.peer(), -1, px, py, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, True, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, False, CurrentTime);
        XFlush(user.peer());
        scene_pump_for(300);
        XTestFakeMotionEvent(user.peer(), -1, px + 1, py, CurrentTime);
        XFlush(user.peer());
        std::vector<rect> tips;
        EXPECT_TRUE(test_support::pump_until([&] {
            tips = scene_other_windows(user.peer(), x_window);
            return !tips.empty();
        })) << "no tool tip showed";
        if (!tips.empty()) {
            const rect on_screen{area.x + target.x0, area.y + target.y0, area.x + target.x1,
                                 area.y + target.y1};
            for (const rect& where : tips) {
                EXPECT_FALSE(scene_overlap(where, on_screen))
                    << "tip at " << where.x0 << "," << where.y0 << "-" << where.x1 << "," << where.y1
                    << " over " << on_screen.x0 << "," << on_screen.y0 << "-" << on_screen.x1 << ","
                    << on_screen.y1;
                EXPECT_GE(where.y0, on_screen.y1) << "the tip is not below its control";
            }
        }
        shot("tool_tip");
        XTestFakeMotionEvent(user.peer(), -1, area.x + area.width - 5, area.y + area.height - 5, CurrentTime);
        XFlush(user.peer());
        scene_pump_for(900);

        // The merge helper over the page.
        const std::string feature = repo->git({"rev-parse", "feature"}).substr(0, 40);
        tab->post({browse_page_message{browse_messages::show_merge_helper{merge_target_record{
            true, "feature", ostrel::object_id_from_hex(feature.data(), feature.data() + 40)}}}});
        EXPECT_TRUE(test_support::pump_until([&] {
            return find_control(root,
                                [](control* c) { return scene_has_class(c, "merge_helper_container"); });
        }));
        shot("merge_helper");
        tab->post({browse_page_message{browse_messages::hide_overlay{}}});
        scene_pump_for(300);

        // git's failure output, which holds a tab, in the popup below the tool bar.
        repo->write("README", "changed here\n");
        tab->post({browse_page_message{
            browse_messages::run_git_command{git_command{checkout_payload{"feature"}}}}});
        EXPECT_TRUE(test_support::pump_until([&] {
            return !scene_other_windows(user.peer(), x_window).empty();
        })) << "no failure popup showed";
        shot("failure_popup");
        repo->git({"checkout", "--", "README"});

        // The quick panel over two recent repositories.
        for (const char* path : {"/srv/repositories/beta", "/srv/repositories/alpha"}) {
            value::object entry;
            entry["path"] = value(path);
            shell.app().add_recent(value(std::move(entry)));
        }
        shell.app().quick_open_repository(true);
        EXPECT_TRUE(
            test_support::pump_until([&] { return window_titled(user.peer(), "Select Repository"); }));
        shot("quick_panel");

        // The release notes draw on the theme's own background: a dark theme gives a dark page. The
        // notes are the source tree's, found as a development build finds them; the process-wide data
        // folders stay as they were, so later tests in this process see no folders of this home.
        const std::string process_data_directory = data_directories().data_directory;
        data_folders development;
        development.development_build = true;
        development.shipped_packages_directory = CORVANE_SOURCE_DIR "/res";
        show_changelog_file(shell.loader().resources().file_system(), shell.app().factory(), nullptr,
                            shell.app().current_theme(),
                            changelog_path(development, "stable", "/../src/corvane/release_notes/"));
        ASSERT_TRUE(test_support::pump_until([&] { return window_titled(user.peer(), "Changelog"); }))
            << "no release notes window";
        const Window notes = wait_for_window(user.peer(), "Changelog");
        shot("changelog");
        EXPECT_EQ(data_directories().data_directory, process_data_directory)
            << "the scene leaves the process's data folders alone";
        const screen_area page = client_area(user.peer(), notes);
        const std::optional<test_support::window_dump> screen =
            test_support::take_screenshot(user.display_name());
        ASSERT_TRUE(screen);
        // Below the last line of the notes, where only the page's background shows.
        const uint32_t rgb = screen->rgb(page.x + page.width / 2, page.y + page.height - 40);
        const int lightness = int((rgb >> 16) & 0xff) + int((rgb >> 8) & 0xff) + int(rgb & 0xff);
        if (name == "dark")
            EXPECT_LT(lightness, 3 * 128) << std::hex << "the notes' page is 0x" << rgb;
        else
            EXPECT_GE(lightness, 3 * 128) << std::hex << "the notes' page is 0x" << rgb;
    }
}

INSTANTIATE_TEST_SUITE_P(themes, xvfb_drawing,
                         testing::Values(scene_theme{"light", "Corvane.velvane-theme"},
                                         scene_theme{"dark", "Corvane Dark.velvane-theme"}),
                         [](const testing::TestParamInfo<scene_theme>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
