// A folder dropped onto a welcome tab opens through the menu delegate and the application's
// "open_repository" command, replacing the lone welcome tab.
#include "corvane/app/menus/app_menu_delegate.h"
#include "corvane/app/support/application_fixture.h"
#include "platform/menu/px_menu.h"
#include "platform/px_headless.h"

#include <gtest/gtest.h>

namespace {

class dropped_folder_test : public application_test {};

TEST_F(dropped_folder_test, a_folder_dropped_on_the_welcome_page_opens_in_its_tab) {
    auto repository = make_repository();
    // Command names go straight to the application's lookup. No binding table is given, as no
    // shortcut is described here.
    app_menu_delegate delegate([this](substring name) { return app->find_command(name); }, nullptr);
    px_menu_delegate* saved = px_default_menu_delegate();
    px_set_default_menu_delegate(&delegate);
    app->new_window();
    pump();
    ASSERT_EQ(app->windows().size(), 1u);
    window* w = app->windows()[0];
    // An empty repository path is what tells the welcome tab from a repository tab.
    ASSERT_EQ(tab_repository_path(*main_application::current_tab(w)), "");
    const vec2 size = px_get_client_size(w->native_window());
    // The drop lands in the middle of the window. The folder is given with a trailing slash, yet
    // the tab must report the path without it.
    px_headless_drop_files(w->native_window(), {size.x / 2, size.y / 2}, {repository->path() + "/"});
    pump();
    // The delegate is local, so the global pointer must stop referring to it before the test
    // returns.
    px_set_default_menu_delegate(saved);
    ASSERT_EQ(tab_count(w), 1u) << "the lone welcome tab is replaced";
    EXPECT_EQ(tab_repository_path(*main_application::current_tab(w)), repository->path());
}

} // namespace
