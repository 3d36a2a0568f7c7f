// The application object: the recent list, window order, closing, tabs dropped outside, and what
// closed repository tabs leave behind.
#include "corvane/app/support/application_fixture.h"

#include "corvane/app/windows/root_tabs.h"
#include "platform/px_placement.h"
#include "support/process_figures.h"

#include <gtest/gtest.h>

namespace {

using test_support::heap_in_use;
using test_support::process_threads;

// Drives the application through its own calls and the headless platform's focus and close events,
// then checks the windows, tabs and recent entries that result. Effects that arrive through the
// message loop are checked after pump(). The window list has the most recently used window at the
// back, while the recent list has its latest entry at the front. The last test compares the
// process's threads and heap with figures taken while one tab is open.
value entry(const std::string& path, int mark = 0) {
    value e = value::make_object();
    e.members()["path"] = path;
    e.members()["mark"] = mark;
    return e;
}

std::vector<std::string> recent_paths(const main_application& app) {
    std::vector<std::string> paths;
    for (const value& e : app.recent())
        paths.push_back(e.members().at("path").string_value());
    return paths;
}

TEST_F(application_test, the_recent_list_keeps_128_entries_and_moves_only_what_is_taken) {
    for (int i = 0; i < 129; ++i)
        app->add_recent(entry("/r" + std::to_string(i)));
    ASSERT_EQ(app->recent().size(), 128u);
    EXPECT_EQ(recent_paths(*app).front(), "/r128");
    EXPECT_EQ(recent_paths(*app).back(), "/r1") << "the oldest dropped off";

    // Entries sit newest first, so /rN is at index 128 - N and /r5 at 123. Adding it again
    // replaces the stored value, seen by the mark of 7, but neither moves it nor adds a second
    // one.
    app->add_recent(entry("/r5", 7));
    EXPECT_EQ(app->recent().size(), 128u);
    EXPECT_EQ(recent_paths(*app)[123], "/r5") << "a re-added entry stays where it was";
    EXPECT_EQ(app->recent()[123].members().at("mark").integer_value(), 7);

    // Taking is what moves an entry: index 123 goes to the front and /r128 slips from 0 to 1.
    const value taken = app->take_recent(123);
    EXPECT_EQ(taken.members().at("path").string_value(), "/r5");
    EXPECT_EQ(recent_paths(*app).front(), "/r5");
    EXPECT_EQ(recent_paths(*app)[1], "/r128");

    app->add_recent(value::make_object());
    app->add_recent(entry(""));
    EXPECT_EQ(app->recent().size(), 128u) << "entries without a path are ignored";
}

TEST_F(application_test, focusing_a_tab_makes_its_window_the_last) {
    window* first = app->open_window({}, {}, value(), value());
    window* second = app->open_window({}, {}, value(), value());
    pump();
    ASSERT_EQ(app->windows().back(), second);
    px_headless_focus(first->native_window(), true);
    pump();
    EXPECT_EQ(app->windows().back(), first);
    app->new_tab();
    pump();
    EXPECT_EQ(tab_count(first), 2u) << "new tabs go to the most recent window";
    EXPECT_EQ(tab_count(second), 1u);
}

TEST_F(application_test, only_the_last_window_closing_saves_the_session) {
    window* first = app->open_window({}, {}, value(), value());
    window* second = app->open_window({}, {}, value(), value());
    pump();
    px_headless_close(first->native_window());
    pump();
    EXPECT_EQ(app->session_saves(), 0);
    EXPECT_EQ(app->windows(), std::vector<window*>{second});
    px_headless_close(second->native_window());
    pump();
    EXPECT_EQ(app->session_saves(), 1);
    EXPECT_TRUE(app->windows().empty());
}

TEST_F(application_test, the_end_of_the_session_saves_it_and_ends_the_loop) {
    app->open_window({}, {}, value(), value());
    pump();
    EXPECT_TRUE(app->may_end_session());
    bool granted = false;
    // The callback has to run inside quit_request, since granted is checked with no pumping in
    // between. The one save counted is the total for this call and may_end_session together.
    app->quit_request([&](bool yes) { granted = yes; });
    EXPECT_TRUE(granted);
    EXPECT_EQ(app->session_saves(), 1);
    EXPECT_FALSE(px_pump_message_loop(100)) << "the loop should end";
}

TEST_F(application_test, a_tab_dropped_outside_lands_under_the_pointer_in_a_new_window) {
    window* source = app->open_window({}, {}, value(), value());
    app->new_tab();
    clock.advance(300);
    pump();
    root_control* root = root_of(source);
    ASSERT_EQ(root->tabs().size(), 2u);
    // The strong reference keeps the tab alive while it passes between windows. Its bounds are
    // read before the drop, while it still sits in the source window.
    SP<repo_client_control> tab = root->tabs()[1];
    const rect was = tab->visible_bounds_in_window();
    ASSERT_GT(was.y0, 0) << "the strip is above the tab";

    SP<root_drag_data> payload(new root_drag_data(tab));
    ASSERT_TRUE(root->tab_dropped_outside({500, 400}, payload.get()));
    root->take_tab(1);
    pump();

    ASSERT_EQ(app->windows().size(), 2u);
    window* made = app->windows()[0] == source ? app->windows()[1] : app->windows()[0];
    ASSERT_EQ(main_application::current_tab(made), tab.get());
    const rect client = px_get_client_screen_rect(made->native_window());
    // The tab's old offset is taken back out of the pointer position. For a tab at x 10, y 40 the
    // client area starts at 500 - 10 = 490 and 400 - (40 - 32) = 392.
    EXPECT_EQ(client.x0, 500 - was.x0);
    EXPECT_EQ(client.y0, 400 - (was.y0 - 32));
    EXPECT_EQ(root->tabs().size(), 1u);
    const vec2 size = px_get_restored_client_size(made->native_window());
    EXPECT_EQ(size.x, px_get_restored_client_size(source->native_window()).x)
        << "the size of the last window";
}

// Opening tabs of a repository and closing them again, twice: every closed tab is destroyed, its
// threads end, and the heap comes back to what the one tab left open holds, give or take the
// small records the application keeps of what was open.
// (The pages a closed tab's threads freed are handed back to the system only where the C library's
// heap is in use, which a sanitized test is not: tab_memory_bench measures that, as untrimmed_N
// against cycle_N.)
TEST_F(application_test, closed_repository_tabs_free_their_threads_and_memory) {
    const auto repository = make_repository();
    repo_client_control* first = app->open_repository(repository->path(), true);
    ASSERT_TRUE(first);
    root_control* root = app->find_open_repository(repository->path()).first;
    ASSERT_TRUE(root);
    ASSERT_TRUE(test_support::pump_until([&] { return first->model().is_ready(); }));
    pump();
    // The baseline waits for the first tab to be ready, so that its own loading does not count as
    // growth later.
    const int threads = process_threads();
    const size_t heap = heap_in_use();
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // open_repository would select the tab already showing this path, so more tabs of it are
        // built and added by hand. The references are weak because strong ones would keep the
        // closed tabs alive.
        std::vector<weak_ref<repo_client_control>> opened;
        for (int i = 0; i < 3; ++i) {
            SP<repo_client_control> tab =
                app->build_tab(repo_client_arguments{browse_page_arguments{repository->path()}}, nullptr);
            root->add_tab(tab.get(), true);
            opened.emplace_back(tab);
            ASSERT_TRUE(test_support::pump_until([&] { return tab->model().is_ready(); }));
        }
        EXPECT_GT(process_threads(), threads) << "each tab reads on threads of its own";
        // Closing from the end spares index 0, the tab the baseline was taken with: of four tabs,
        // 3, 2 and 1 go.
        while (root->tabs().size() > 1)
            root->close_tab(int32_t(root->tabs().size()) - 1);
        EXPECT_TRUE(test_support::pump_until([&] {
            for (weak_ref<repo_client_control>& tab : opened)
                if (tab.lock())
                    return false;
            return process_threads() <= threads;
        }));
        pump();
        // The margin is 512 * 1024 = 524288 bytes. The baseline is not taken again, so the growth
        // of both cycles together must stay below it.
        EXPECT_LT(heap_in_use(), heap + (512u << 10)) << "heap with the one tab: " << heap;
    }
}

} // namespace
