// The root control in headless windows: selection after removals, wrap-around, the strip and the
// parent's "panel_visible", when the window shows and closes, the title and the repository history.
#include "corvane/app/windows/root_control.h"

#include "corvane/app/support/application_fixture.h"
#include "corvane/app/support/plain_tab.h"
#include "corvane/app/windows/root_tabs.h"
#include "platform/px_placement.h"
#include "ui/widgets/title_bar/title_bar_control.h"

#include <gtest/gtest.h>

namespace {

// Tests open a window with open_root() and fill it with add(). The fixture holds a counted
// reference to the title bar alone, while the window and the returned root are raw pointers.
// closed and new_tab_requests add up over all windows that one test opens.
class root_test : public app_window_test {
protected:
    // A window whose content is a fresh root control under a title bar.
    root_control* open_root(bool multiple = true) {
        root_callbacks callbacks;
        callbacks.tab_closed = [this](repo_client_control& tab, window*) {
            closed.push_back(tab.title().title);
        };
        callbacks.new_tab = [this](root_control&) { ++new_tab_requests; };
        SP<root_control> root(new root_control(factory.get(), multiple, std::move(callbacks)));
        bar = new title_bar_control(root.get());
        w = factory->create_window(nullptr, 400, 300, "Corvane", 0, bar.get());
        // owner counts the close requests and destructions that the closing tests read.
        w->set_handler(&owner);
        pump();
        // The local reference ends here. The root lives on because the title bar built around it
        // holds it, so the returned pointer is good as long as that bar lives.
        return root.get();
    }
    // The test's own reference to the tab ends inside this call, so a test that needs the tab
    // afterwards calls make_plain_tab() and root.add_tab() itself.
    void add(root_control& root, const std::string& name, bool select = true, plain_page** page = nullptr) {
        root.add_tab(make_plain_tab(name, page).get(), select);
        pump();
    }
    std::string selected_name(root_control& root) {
        repo_client_control* tab = root.selected_tab();
        return tab ? tab->title().title : "none";
    }
    void advance(int64_t ms) {
        clock.advance(ms);
        pump();
    }
    // The null test comes first because w is null before open_root() and after a test has closed
    // the window.
    bool mapped() { return w && w->native_window() && px_headless_mapped(w->native_window()); }

    SP<control> bar;
    window* w = nullptr;
    std::vector<std::string> closed;
    int new_tab_requests = 0;
};

TEST_F(root_test, closing_a_tab_selects_the_tab_that_takes_its_place) {
    // Each case starts from a, b, c. Closing selected tab 1 puts c at index 1 and selects it.
    // Closing the selected last tab falls back to b. Closing tab 0 while c is selected keeps c,
    // whose index drops from 2 to 1. Closing a tab behind the selection changes nothing.
    struct removal {
        int selected;
        int removed;
        const char* now_selected;
        int index;
    };
    for (const removal& c :
         {removal{1, 1, "c", 1}, removal{2, 2, "b", 1}, removal{2, 0, "c", 1}, removal{0, 2, "a", 0}}) {
        root_control* root = open_root();
        // The tabs go in unselected, so the select_tab() call below alone decides the starting
        // selection.
        for (const char* name : {"a", "b", "c"})
            add(*root, name, false);
        root->select_tab(c.selected);
        root->close_tab(c.removed);
        pump();
        EXPECT_EQ(selected_name(*root), c.now_selected) << c.selected << " " << c.removed;
        EXPECT_EQ(root->selected(), c.index);
        ASSERT_EQ(closed.size(), 1u);
        // The list outlives the window of this case. Without the clearing, the next case would
        // find two titles where it expects one.
        closed.clear();
    }
}

TEST_F(root_test, adjacent_selection_wraps_at_both_ends) {
    root_control* root = open_root();
    for (const char* name : {"a", "b", "c"})
        add(*root, name, false);
    root->select_adjacent_tab(true);
    EXPECT_EQ(selected_name(*root), "a") << "with no selection forward takes the first";
    // Back from index 0 wraps to the last tab, and the next step forward wraps from there to the
    // first.
    root->select_adjacent_tab(false);
    EXPECT_EQ(selected_name(*root), "c");
    root->select_adjacent_tab(true);
    EXPECT_EQ(selected_name(*root), "a");
    root->select_adjacent_tab(true);
    EXPECT_EQ(selected_name(*root), "b");
}

TEST_F(root_test, the_strip_shows_with_two_tabs_and_marks_the_parent) {
    root_control* root = open_root();
    add(*root, "a");
    EXPECT_FALSE(root->tab_strip_visible());
    // The attribute is read from the title bar, the root's parent, and not from the root itself.
    EXPECT_FALSE(bar->attributes() & root_attribute::panel_visible);
    // A hidden strip takes no height, so the tab starts at the window's top edge.
    EXPECT_EQ(root->selected_tab()->bounds_in_window().y0, 0);

    add(*root, "b");
    EXPECT_TRUE(root->tab_strip_visible());
    EXPECT_TRUE(bar->attributes() & root_attribute::panel_visible);
    EXPECT_EQ(root->tab_strip()->tab_count(), 2u);
    EXPECT_TRUE(root->selected_tab()->visible());
    EXPECT_FALSE(root->tabs()[0]->visible()) << "only the selected tab shows";

    root->close_tab(1);
    pump();
    EXPECT_FALSE(root->tab_strip_visible());
    EXPECT_FALSE(bar->attributes() & root_attribute::panel_visible);
}

TEST_F(root_test, the_window_shows_once_its_page_is_ready) {
    root_control* root = open_root();
    plain_page* page = nullptr;
    SP<repo_client_control> tab = make_plain_tab("a", &page);
    // The page must be unready before the tab goes in, since a ready one could show the window at
    // once and the check below would fail.
    page->ready = false;
    root->add_tab(tab.get(), true);
    // 20 ms stays well under the 250 ms after which a window shows even with an unready page.
    advance(20);
    EXPECT_FALSE(mapped());
    page->ready = true;
    tab->mark_state_dirty();
    pump();
    EXPECT_TRUE(mapped()) << "the tab's first ready state shows it";
    EXPECT_TRUE(root->window_shown());
}

TEST_F(root_test, a_window_whose_page_never_gets_ready_shows_after_250_ms) {
    root_control* root = open_root();
    plain_page* page = nullptr;
    SP<repo_client_control> tab = make_plain_tab("a", &page);
    page->ready = false;
    root->add_tab(tab.get(), true);
    // 249 ms and then 1 ms more reach exactly 250, which pins the limit from both sides.
    advance(249);
    EXPECT_FALSE(mapped());
    advance(1);
    EXPECT_TRUE(mapped());
}

TEST_F(root_test, the_window_closes_1_ms_after_its_last_tab_unless_one_comes) {
    root_control* root = open_root();
    add(*root, "a");
    // add() pumps but does not move the clock, so b arrives before the 1 ms delay has run out.
    root->close_tab(0);
    add(*root, "b");
    advance(1);
    EXPECT_EQ(owner.close_requests, 0) << "a tab added in time keeps the window";

    root->close_tab(0);
    pump();
    // Pumping without moving the clock must not close the window: the close waits for time to
    // pass, not for the next round of messages.
    EXPECT_EQ(owner.close_requests, 0);
    advance(1);
    EXPECT_EQ(owner.close_requests, 1);
    EXPECT_EQ(owner.destroyed, 1);
}

TEST_F(root_test, a_window_closed_before_its_pending_close_takes_its_root_along) {
    root_control* root = open_root();
    add(*root, "a");
    // A weak reference watches the root without keeping it alive, which a counted one would do.
    weak_ref<control> watch(root);
    root->close_tab(0);
    w->close();
    w = nullptr;
    // The fixture's reference to the bar would keep the whole tree alive, so it has to go before
    // the root can expire.
    bar = nullptr;
    pump();
    EXPECT_TRUE(watch.expired()) << "the pending close must not hold the root";
    // This passes the moment at which the close was due. With the root gone, no request may reach
    // the owner.
    advance(1);
    EXPECT_EQ(owner.close_requests, 0);
}

TEST_F(root_test, the_title_follows_the_selected_tab) {
    root_control* root = open_root();
    add(*root, "a");
    add(*root, "b");
    EXPECT_EQ(px_get_window_title(w->native_window()), "b window - Corvane");
    root->select_tab(0);
    EXPECT_EQ(px_get_window_title(w->native_window()), "a window - Corvane");
}

TEST_F(root_test, a_repository_opened_twice_is_remembered_once_at_the_front) {
    root_control* root = open_root();
    for (const char* name : {"a", "b", "a"})
        add(*root, name);
    // The history runs a, then b a, then a b: the second opening of a moves its entry to the front
    // instead of adding a third.
    ASSERT_EQ(root->repository_history().size(), 2u);
    EXPECT_EQ(root->repository_history().get(0), "/repos/a");
    EXPECT_EQ(root->repository_history().get(1), "/repos/b");
}

TEST_F(root_test, a_one_tab_window_refuses_a_second_tab) {
    // The false argument makes this a root that takes one tab only.
    root_control* root = open_root(false);
    add(*root, "prefs");
    SP<repo_client_control> second = make_plain_tab("other");
    // The tab is added directly, not through add(), so the test keeps a reference whose count it
    // can check after the refusal.
    root->add_tab(second.get(), true);
    EXPECT_EQ(root->tabs().size(), 1u);
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(second->ref_count(), 1) << "only the test holds the refused tab";
}

TEST_F(root_test, the_tab_menu_lists_tabs_by_index) {
    root_control* root = open_root();
    for (const char* name : {"a", "b", "c", "d", "e"})
        add(*root, name);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "0"}, {"b", "1"}, {"c", "2"}, {"d", "3"}, {"e", "4"}};
    // Each entry pairs a tab's name with its index as text, and that text is what
    // tab_menu_chosen() takes back.
    EXPECT_EQ(root->tab_menu_entries(), expected);
    root->tab_menu_chosen("2");
    EXPECT_EQ(selected_name(*root), "c");
    // With five tabs the index 9 is out of range and x is no number. Both leave the selection on
    // c.
    root->tab_menu_chosen("9");
    root->tab_menu_chosen("x");
    EXPECT_EQ(selected_name(*root), "c");
}

} // namespace
