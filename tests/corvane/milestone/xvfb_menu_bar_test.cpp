// The program on the X11 backend under Xvfb over the shipped packages: a repository window shows
// the shipped menu bar, Alt with a heading's access letter opens that menu and Return runs its
// first entry, a shipped key binding runs its command in the window, and the shipped pointer
// binding opens a history row's context menu. Screenshots of the bar and of the open menus are
// kept beside the test programs.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "platform/menu/px_menu.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/state/platform_state.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/support/menu_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace milestone;

void press(Display* peer, const std::vector<KeySym>& chord) {
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
    XSync(peer, False);
}

table_control* commit_table(control& root) {
    if (auto* table = dynamic_cast<table_control*>(&root);
        table && table->class_text() && std::string(table->class_text()) == "commit_table")
        return table;
    for (control* child = root.first_child(); child; child = child->next_sibling())
        if (table_control* found = commit_table(*child))
            return found;
    return nullptr;
}

TEST(menu_bar_window, alt_opens_the_shipped_main_menu_and_shipped_bindings_run_their_commands) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());
    test_support::git_repository repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");

    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    {
        test_support::temp_dir home;
        in_process_application shell(home.path());
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.app().open_repository(repo.path(), true));
        window* w = shell.app().windows()[0];
        repo_client_control* tab = main_application::current_tab(w);
        auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
        ASSERT_TRUE(browse);
        ASSERT_TRUE(test_support::pump_until(
            [&] { return tab->model().is_ready() && browse->page().repository_loaded; }));
        table_control* table = nullptr;
        ASSERT_TRUE(test_support::pump_until([&] {
            table = commit_table(*w->get_root_control());
            return table && table->row_height() > 0 && !browse->page().history.rows.empty();
        }));
        const Window x_window = wait_for_window(user.peer(), repo.path() + " - Corvane");
        ASSERT_NE(x_window, 0u);
        // Without a window manager nothing gives the window the keyboard; do what one would.
        XSetInputFocus(user.peer(), x_window, RevertToParent, CurrentTime);
        XFlush(user.peer());
        ASSERT_TRUE(test_support::pump_until([&] { return px_window_has_focus(w->native_window()); }));
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(5);
        keep_screenshot(user.display_name(), "menu_bar_window.png");

        // Ctrl+` is bound to the console.
        ASSERT_FALSE(browse->page().console_visible);
        press(user.peer(), {XK_Control_L, XK_grave});
        EXPECT_TRUE(test_support::pump_until([&] { return browse->page().console_visible; }))
            << "Ctrl+` did not show the console";

        // Alt+V opens "View", whose first entry is the command palette. A menu still open after
        // twenty seconds is closed, so that a lost key fails the test instead of hanging it.
        Display* peer = user.peer();
        const auto close_menus = [peer] {
            press(peer, {XK_Escape});
            press(peer, {XK_Escape});
        };
        bool shown = false;
        test_support::when_menu_open([] { return true; },
                                     [&] {
                                         for (int i = 0; i < 10; ++i)
                                             px_pump_message_loop(5);
                                         keep_screenshot(user.display_name(),
                                                         "menu_bar_window_view_menu.png");
                                         shown = true;
                                         press(peer, {XK_Return});
                                     },
                                     20, 500, close_menus);
        px_set_timeout(
            [close_menus] {
                if (px_state.menu_tracking)
                    close_menus();
            },
            20000);
        press(peer, {XK_Alt_L, XK_v});
        ASSERT_TRUE(test_support::pump_until([&] { return shown && !px_state.menu_tracking; }))
            << "Alt+V opened no menu";
        EXPECT_TRUE(test_support::pump_until([&] {
            return browse->page().overlay == page_overlay::command_palette;
        })) << "the View menu's first entry did not open the command palette";
        press(peer, {XK_Escape});
        ASSERT_TRUE(test_support::pump_until([&] { return browse->page().overlay == page_overlay::none; }));

        // The secondary button on the commit's row (row 0 is the working directory) opens the
        // row's menu.
        bool row_menu = false;
        test_support::when_menu_open([] { return true; },
                                     [&] {
                                         for (int i = 0; i < 10; ++i)
                                             px_pump_message_loop(5);
                                         keep_screenshot(user.display_name(), "menu_bar_window_row_menu.png");
                                         row_menu = true;
                                         close_menus();
                                     },
                                     20, 500, close_menus);
        const rect bounds = table->bounds_in_window();
        const screen_area area = client_area(peer, x_window);
        XTestFakeMotionEvent(peer, -1, area.x + int((bounds.x0 + bounds.x1) / 2),
                             area.y + int(bounds.y0 + table->row_height() * 1.5), CurrentTime);
        XTestFakeButtonEvent(peer, 3, True, CurrentTime);
        XTestFakeButtonEvent(peer, 3, False, CurrentTime);
        XSync(peer, False);
        EXPECT_TRUE(test_support::pump_until([&] { return row_menu && !px_state.menu_tracking; }))
            << "a right click on a history row opened no menu";
    }
    // The next test of the program starts the platform afresh.
    px_shutdown();
}

} // namespace
