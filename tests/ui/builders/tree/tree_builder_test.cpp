// The tree builder: which nodes a click selects, toggling on the release of a click, the selection
// reported as node ranges, renders that keep the count and the user's selection, and the context
// menu below the last row.
#include "ui/builders/tree/tree_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/control_settings.h"

namespace {

// A count of 0 stands for the release of the button and 1 for a single press; the toggle test
// depends on that difference.
px_mouse_button_event_t click(int32_t count, uint32_t modifiers = 0, int32_t button = px_button_left) {
    px_mouse_button_event_t e{};
    e.button = button;
    e.click_count = count;
    e.modifiers = modifiers;
    return e;
}

// A page's node list: depths in pre-order, with the four node functions over it.
struct node_list {
    // Pre-order means that a node's descendants follow it directly, which both searches below rely
    // on.
    std::vector<int32_t> depths;

    // Walks back to the nearest earlier node of smaller depth. With depths 0 1 2 1 0, node 3
    // passes nodes 2 and 1, whose depths 2 and 1 are not below 1, and stops at node 0. A top-level
    // node finds none and gets -1.
    int32_t parent(int32_t n) const {
        for (int32_t i = n - 1; i >= 0; --i)
            if (depths[size_t(i)] < depths[size_t(n)])
                return i;
        return -1;
    }
    // Counts the unbroken run of deeper nodes after n. With depths 0 1 2 1 0, node 0 stops at e =
    // 4 and has 4 - 0 - 1 = 3 descendants; the last node has 0.
    int32_t descendants(int32_t n) const {
        int32_t e = n + 1;
        while (e < int32_t(depths.size()) && depths[size_t(e)] > depths[size_t(n)])
            ++e;
        return e - n - 1;
    }
};

class tree_builder_test : public testing::Test {
protected:
    // The settings are global to the process, so the old values are kept for TearDown to put back.
    void SetUp() override {
        saved_ = ui_control_settings;
        ui_control_settings.animation_enabled = false;
    }
    // The window lets go of the control before the fixture drops its own reference.
    void TearDown() override {
        window.set_root_control(nullptr);
        made = nullptr;
        ui_control_settings = saved_;
    }

    // The node count is fixed when the builder is made, while the callbacks read the node list
    // whenever they are called. A test that edits the list therefore needs a new builder to pass
    // on the new count, and the change list tells an existing tree where the nodes went in.
    std::unique_ptr<tree_builder> builder(row_change_list changes = {}) {
        auto b = std::make_unique<tree_builder>(
            nodes.depths.size(), [this](uint64_t, bool) { return std::make_unique<alpha_builder>(counts); },
            [this](int32_t n) { return nodes.depths.at(size_t(n)); },
            [this](int32_t n) { return nodes.parent(n); },
            [this](int32_t n) { return nodes.descendants(n) > 0; },
            [this](int32_t n) { return nodes.descendants(n); }, std::move(changes));
        b->on_selection_changed = [this](int32_t cursor, const index_set& s) {
            reported_cursor = cursor;
            reported = s;
        };
        return b;
    }
    // Puts a new tree into the window and gives it a size and a layout, so a test can go on to
    // click and read rows at once.
    handler_owning_tree_control& make(tree_builder& b) {
        made = b.create();
        window.set_root_control(made.get());
        made->set_bounds({0, 0, 200, 300});
        made->update_layout();
        return tree();
    }
    // The cast is unchecked: it relies on create() having made a handler_owning_tree_control, and
    // on make() having run first.
    handler_owning_tree_control& tree() { return static_cast<handler_owning_tree_control&>(*made); }
    expandable_tree_data_source& rows() { return tree().tree_source(); }
    // Lists the node shown by each row from top to bottom. Nodes under a collapsed one are absent,
    // so with everything closed the sample list gives 0 and 4.
    std::vector<int32_t> visible() {
        std::vector<int32_t> v;
        for (int32_t r = 0; r < rows().visible_count(); ++r)
            v.push_back(rows().item_of_row(r));
        return v;
    }

    // a, b (a), c (b), d (a), e
    node_list nodes{{0, 1, 2, 1, 0}};
    build_counts counts;
    fake_window window;
    SP<control> made;
    // -2 is no node index, so a test can tell a real report from none at all.
    int32_t reported_cursor = -2;
    index_set reported;

private:
    control_settings saved_;
};

// Node 0 has children and node 4 has none, so one tree covers both the folder and the leaf of each
// mode.
TEST_F(tree_builder_test, selectable_modes_decide_what_a_click_selects) {
    struct mode_case {
        selectable_nodes_mode mode;
        bool folder_selected;
        bool leaf_selected;
    };
    const mode_case cases[] = {{selectable_nodes_mode::all, true, true},
                               {selectable_nodes_mode::leaves, false, true},
                               {selectable_nodes_mode::none, false, false}};
    for (const mode_case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto b = builder();
        b->selectable_nodes = c.mode;
        make(*b);
        rows().row_clicked(0, click(1));
        EXPECT_EQ(rows().is_selected(0), c.folder_selected);
        // row_clicked takes a node while is_selected takes a row. Everything is collapsed here, so
        // node 4 is on row 1.
        rows().row_clicked(4, click(1));
        EXPECT_EQ(rows().is_selected(1), c.leaf_selected);
    }
}

TEST_F(tree_builder_test, toggle_on_click_acts_on_the_release) {
    auto b = builder();
    b->toggle_on_click = true;
    make(*b);
    EXPECT_FALSE(rows().row_clicked(0, click(1))) << "the press is not taken";
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 4}));
    // Opening node 0 shows its children 1 and 3; node 2 stays hidden under the collapsed node 1.
    EXPECT_TRUE(rows().row_clicked(0, click(0)));
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 3, 4}));
    // With Shift held the release is left to others and the rows stay as they are.
    EXPECT_FALSE(rows().row_clicked(0, click(0, px_mod_shift)));
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_TRUE(rows().row_clicked(4, click(0))) << "a leaf's release is taken without action";
    EXPECT_TRUE(rows().row_clicked(0, click(0)));
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 4}));
    // Alt opens the whole subtree, so node 2 appears as well, which the plain release above did
    // not show.
    EXPECT_TRUE(rows().row_clicked(0, click(0, px_mod_alt)));
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(rows().row_clicked(0, click(0, px_mod_alt)));
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 4}));
}

TEST_F(tree_builder_test, selection_is_reported_in_node_ranges) {
    auto b = builder();
    b->initially_expanded = [](int32_t n) { return n == 0; };
    // Ranges are half open: this one holds nodes 3 and 4. The plain click below replaces it.
    b->selection = index_set({{3, 5}});
    make(*b);
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 3, 4}));
    rows().row_clicked(1, click(1));
    // Shift extends the selection from the node clicked before, and the reported cursor stays at 1
    // instead of moving to the new end.
    rows().row_clicked(4, click(1, px_mod_shift));
    EXPECT_EQ(reported_cursor, 1);
    // Rows 1 to 3 show nodes 1, 3 and 4: the range runs from the first row's node to the last
    // row's, so it covers node 2 under the collapsed node 1 as well.
    EXPECT_TRUE(reported.equals(index_set({{1, 5}})));
}

TEST_F(tree_builder_test, renders_keep_the_count_and_the_users_selection) {
    auto b = builder();
    make(*b);
    rows().row_clicked(4, click(1));
    // The list now has six nodes, but the tree still has the five it was made with until an update
    // brings a change entry.
    nodes.depths.push_back(0);
    auto again = builder();
    again->selection = index_set({{0, 1}});
    ASSERT_TRUE(again->can_update(made.get()));
    again->update(tree());
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 4})) << "an empty change list keeps the count";
    EXPECT_TRUE(rows().is_selected(1)) << "without apply_selection the user's selection stays";
    // The entry adds one node at index 5. Node 2 lies under nodes 1 and 0, so both have to open
    // before its selection can be seen, and then row and node numbers agree.
    auto changed = builder({{5, 0, 1, row_animation::none}});
    changed->apply_selection = true;
    changed->selection = index_set({{2, 3}});
    changed->update(tree());
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << "revealed for the selection";
    EXPECT_TRUE(rows().is_selected(2));
    // Row 4 now shows node 4, which the user had clicked: the applied selection replaces the old
    // one and does not add to it.
    EXPECT_FALSE(rows().is_selected(4));
}

TEST_F(tree_builder_test, inserted_nodes_start_expanded_when_asked) {
    auto b = builder();
    make(*b);
    rows().expand(0, false);
    // A new top node with a child at the end, and a new child under the collapsed node b.
    nodes.depths = {0, 1, 2, 2, 1, 0, 0, 1};
    // The second index counts the node added by the first entry: five old nodes and one new make 6
    // the end of the list. The old nodes 3 and 4 become 4 and 5.
    auto changed = builder({{3, 0, 1, row_animation::none}, {6, 0, 2, row_animation::none}});
    // Answers yes for the inserted node 6 and for the old node 1, so the test can tell whether old
    // nodes are asked about too.
    changed->initially_expanded = [](int32_t n) { return n == 6 || n == 1; };
    changed->update(tree());
    EXPECT_EQ(visible(), (std::vector<int32_t>{0, 1, 4, 5, 6, 7}));
    EXPECT_FALSE(rows().expanded().contains(1)) << "only inserted nodes are looked at";
}

// The stand-in popup records where the menu opened.
std::vector<vec2> tree_popup_positions;
// Returns at once instead of waiting for a choice, so the test runs on without a user.
uint32_t recording_tree_popup(px_window_t*, vec2 position, native_menu&, const menu_entry_table&) {
    tree_popup_positions.push_back(position);
    return 0;
}

// The hook is set once the platform is up and removed before it goes down. The recorded positions
// are global, so they are cleared before a test starts.
class tree_menu_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        px_set_menu_popup_hook(recording_tree_popup);
        tree_popup_positions.clear();
    }
    void TearDown() override {
        px_set_menu_popup_hook(nullptr);
        headless_platform::TearDown();
    }
};

TEST_F(tree_menu_test, right_release_opens_the_menu_for_the_node_and_not_below_the_last_row) {
    fake_window window;
    handler_log log;
    px_window_t* native = px_create_window(std::make_unique<recording_handler>(log), nullptr, 300, 400,
                                           "tree", rgba8{0xFF336699}, 0);
    ASSERT_NE(native, nullptr);
    // The popup hook takes a native window, so the fake one is given a real px_window_t to hand
    // over.
    window.native = native;
    node_list nodes{{0, 1, 0}};
    build_counts counts;
    auto b = std::make_unique<tree_builder>(
        3, [&](uint64_t, bool) { return std::make_unique<alpha_builder>(counts); },
        [&](int32_t n) { return nodes.depths.at(size_t(n)); }, [&](int32_t n) { return nodes.parent(n); },
        [&](int32_t n) { return nodes.descendants(n) > 0; }, [&](int32_t n) { return nodes.descendants(n); });
    std::vector<int32_t> menu_nodes;
    // Records the node it is asked about, which shows both that the menu was built and for which
    // node.
    b->add_menu_items = [&](int32_t node, menu_item_t& menu, memory_arena&) {
        menu_nodes.push_back(node);
        menu_item_t item;
        item.caption = "Open";
        item.command = "open";
        menu.children.push_back(item);
    };
    SP<control> made = b->create();
    auto& tree = static_cast<handler_owning_tree_control&>(*made);
    window.set_root_control(made.get());
    tree.set_bounds({0, 0, 200, 300});
    tree.update_layout();
    const double h = tree.row_height();
    ASSERT_GT(h, 0);
    table_control_handler* handler = tree.handler();
    px_mouse_button_event_t release{};
    release.button = px_button_right;
    release.click_count = 0;
    // The middle of row 1: the collapsed list shows nodes 0 and 2, so the rows end at 2 * h.
    release.position = {5, h * 1.5};
    EXPECT_TRUE(handler->row_mouse_event(2, release));
    EXPECT_EQ(menu_nodes, std::vector<int32_t>{2}) << "row 1 shows node 2";
    EXPECT_EQ(tree_popup_positions.size(), 1u);
    // The same node is passed as before, so the position alone tells that the pointer is below the
    // last row.
    release.position = {5, 5 * h};
    handler->row_mouse_event(2, release);
    EXPECT_EQ(tree_popup_positions.size(), 1u) << "nothing below the last row";
    EXPECT_EQ(menu_nodes.size(), 1u);
    // The control leaves the window and is released while the native window still exists.
    window.set_root_control(nullptr);
    made = nullptr;
    px_destroy_window(native);
}

} // namespace
