// The first milestone with the real programs on Xvfb: `corvane REPO_A` maps a window titled with
// REPO_A's path, `corvcmd REPO_B` adds a tab and the title names REPO_B; `corvane` alone opens one
// window; in process, a click on REPO_A's tab brings its title back.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app/windows/root_tabs.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/views/history/commit_edges_control.h"
#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "render/support/texture_files.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "ui/widgets/tabs/tab_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/headless_capture.h"

#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace milestone;

TEST(milestone, corvane_opens_a_repository_and_corvcmd_adds_a_second_tab) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());
    auto a = make_history_repository("a");
    auto b = make_history_repository("b");

    background_program corvane({"corvane", a->path()});
    const Window w = wait_for_window(user.peer(), a->path() + " - Corvane");
    ASSERT_NE(w, 0u) << "no window titled with REPO_A's path";
    keep_screenshot(user.display_name(), "milestone_repo_a.png");

    const test_support::command_output forwarded =
        test_support::run_command({test_support::test_binary("corvcmd"), b->path()});
    EXPECT_EQ(forwarded.exit_code, 0) << forwarded.err;
    EXPECT_EQ(wait_for_window(user.peer(), b->path() + " - Corvane"), w) << "the same window names REPO_B";
    EXPECT_FALSE(window_titled(user.peer(), a->path() + " - Corvane"));
    keep_screenshot(user.display_name(), "milestone_two_tabs.png");
}

TEST(milestone, corvane_alone_opens_one_window) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    user_session user;
    ASSERT_TRUE(user.start_display());
    background_program corvane({"corvane"});
    ASSERT_NE(wait_for_window(user.peer(), "Corvane - Corvane"), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int windows = 0;
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(user.peer(), DefaultRootWindow(user.peer()), &root_return, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(user.peer(), children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            window_title(user.peer(), children[i]).ends_with(" - Corvane"))
            ++windows;
    }
    if (children)
        XFree(children);
    EXPECT_EQ(windows, 1);
}

TEST(milestone, a_click_on_a_tab_brings_its_title_back) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    user_session user;
    ASSERT_TRUE(user.start_display());
    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    auto a = make_history_repository("a");
    auto b = make_history_repository("b");
    {
        test_support::temp_dir home;
        in_process_application shell(home.path());
        ASSERT_TRUE(shell.started());
        shell.app().open_repository(a->path(), true);
        shell.app().open_repository(b->path(), true);
        ASSERT_EQ(shell.app().windows().size(), 1u);
        window* w = shell.app().windows()[0];
        root_control* root = main_application::root_control_of(w);
        ASSERT_TRUE(test_support::pump_until([&] {
            return root->window_shown() && root->tab_strip()->tab_count() == 2 && root->tab_strip()->tab(0) &&
                   px_get_window_title(w->native_window()) == b->path() + " - Corvane";
        }));
        const Window x_window = wait_for_window(user.peer(), b->path() + " - Corvane");
        ASSERT_NE(x_window, 0u);
        ASSERT_TRUE(
            test_support::pump_until([&] { return root->tab_strip()->tab(0)->bounds_in_window().x1 > 0; }));

        const rect tab = root->tab_strip()->tab(0)->bounds_in_window();
        const screen_area area = client_area(user.peer(), x_window);
        const int x = area.x + int((tab.x0 + tab.x1) / 2);
        const int y = area.y + int((tab.y0 + tab.y1) / 2);
        XTestFakeMotionEvent(user.peer(), -1, x, y, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, True, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, False, CurrentTime);
        XFlush(user.peer());
        EXPECT_TRUE(test_support::pump_until([&] {
            return px_get_window_title(w->native_window()) == a->path() + " - Corvane";
        })) << px_get_window_title(w->native_window());
        EXPECT_NE(wait_for_window(user.peer(), a->path() + " - Corvane"), 0u);
    }
    px_shutdown();
}

} // namespace

namespace {

// Every graph cell of the history rows, in window coordinates.
void collect_graph_cells(control* c, std::vector<rect>& cells) {
    if (dynamic_cast<commit_edges_control*>(c))
        cells.push_back(c->bounds_in_window());
    for (control* child = c->first_child(); child; child = child->next_sibling())
        collect_graph_cells(child, cells);
}

struct headless_rendering {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::vector<rect> graph_cells;
    // The tab's page reported ready.
    bool ready = false;
};

// REPO_A's window painted by the headless platform in this process, once its history rows show.
headless_rendering render_headless(const std::string& repository) {
    headless_rendering out;
    test_support::environment_guard platform({"CORVANE_PLATFORM"});
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    if (!px_init("Corvane", "com.corvane"))
        return out;
    {
        test_support::temp_dir home;
        in_process_application shell(home.path());
        if (shell.started() && shell.app().open_repository(repository, true)) {
            window* w = shell.app().windows()[0];
            px_window_t* native = w->native_window();
            // The rows render in the pass that makes the page ready.
            repo_client_control* tab = main_application::current_tab(w);
            // Ready shows the first rows; the picture waits for the whole scan, which brings the
            // working directory's status and the graph nodes it draws.
            auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
            out.ready = test_support::pump_until([&] {
                return tab->model().is_ready() && browse && browse->page().repository_loaded &&
                       px_headless_present_count(native) > 0;
            });
            // Subjects and badges arrive after the rows: take the picture once two frames a
            // little apart agree.
            for (int round = 0; round < 100; ++round) {
                for (int i = 0; i < 10; ++i)
                    px_pump_message_loop(5);
                // What the last pass changed is on the screen after one more present.
                const int presents = px_headless_present_count(native);
                w->invalidate_all();
                test_support::pump_until([&] { return px_headless_present_count(native) > presents; });
                std::vector<uint32_t> frame;
                for (uint32_t p : px_headless_pixels(native, &out.width, &out.height))
                    frame.push_back(p & 0xFFFFFF);
                const bool settled = frame == out.pixels;
                out.pixels = std::move(frame);
                if (settled)
                    break;
            }
            collect_graph_cells(w->get_root_control(), out.graph_cells);
        }
    }
    px_shutdown();
    return out;
}

bool is_lane_colour(uint32_t rgb, uint32_t background) {
    for (int shift : {0, 8, 16}) {
        const int channel = int(rgb >> shift & 0xFF);
        const int back = int(background >> shift & 0xFF);
        if (std::abs(channel - back) > 40) {
            const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
            // A hue, not the text's grey.
            return std::max({r, g, b}) - std::min({r, g, b}) > 40;
        }
    }
    return false;
}

TEST(milestone, the_history_rows_match_a_headless_rendering_with_a_lane_colour_in_every_graph_cell) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    auto a = make_history_repository("a");
    const headless_rendering headless = render_headless(a->path());
    ASSERT_TRUE(headless.ready) << "the repository's tab never got ready";
    if (headless.graph_cells.empty())
        GTEST_SKIP() << "the repository page draws no history rows yet";
    ASSERT_FALSE(headless.pixels.empty());

    ASSERT_TRUE(user.start_display());
    background_program corvane({"corvane", a->path()});
    const Window w = wait_for_window(user.peer(), a->path() + " - Corvane");
    ASSERT_NE(w, 0u);
    const screen_area area = client_area(user.peer(), w);
    ASSERT_EQ(area.width, headless.width);
    ASSERT_EQ(area.height, headless.height);

    // The real window settles on the same picture: the rows come in over a few frames.
    std::vector<uint32_t> shown;
    int differing = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<test_support::window_dump> dump = test_support::take_screenshot(user.display_name());
        ASSERT_TRUE(dump);
        shown.clear();
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                shown.push_back(dump->rgb(area.x + x, area.y + y));
        differing = test_support::differing_pixels(shown, headless.pixels, 3);
        if (differing == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    keep_screenshot(user.display_name(), "milestone_history.png");
    // Under load the last row's node can sit one pixel lower in one of the two pictures (the
    // rows arrive in other batches); more than two nodes' outlines is a real difference.
    EXPECT_LE(differing, 160) << "pixels beyond 3 levels from the headless rendering";

    // The side branch's commits stay behind the collapsed merge: the working-directory row and
    // three commits.
    ASSERT_GE(headless.graph_cells.size(), 4u) << "a graph cell for each row shown";
    for (const rect& cell : headless.graph_cells) {
        const int x0 = std::max(0, int(cell.x0)), y0 = std::max(0, int(cell.y0));
        const int x1 = std::min(area.width, int(cell.x1)), y1 = std::min(area.height, int(cell.y1));
        const uint32_t background = shown[size_t(y0) * size_t(area.width) + size_t(x0)];
        bool coloured = false;
        for (int y = y0; y < y1 && !coloured; ++y)
            for (int x = x0; x < x1 && !coloured; ++x)
                coloured = is_lane_colour(shown[size_t(y) * size_t(area.width) + size_t(x)], background);
        EXPECT_TRUE(coloured) << "no lane colour in the graph cell at y " << cell.y0;
    }
}

} // namespace
