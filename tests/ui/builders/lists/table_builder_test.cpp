// The table builder: the page's selection over the user's, the cursor's moves past unselectable
// rows, first and last, a table without selection, the cursor row's context menu, and a large
// table keeping its selection across seeded change replays.
#include "ui/builders/lists/table_builder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"

namespace {

// Drives a table through its builder and its data source, and checks which rows end up selected,
// where the cursor stands and where the context menu opens. The fixture makes the table with make,
// reaches its model through source and collects selection notices in reported and reported_cursor.
// Later builders are applied with update, as a page does when it is built again. Expected
// selections are plain row sets, which rows_of and set_of convert from and to index_set. The
// seeded test carries such a set through random changes beside the real table.
std::set<int32_t> rows_of(const index_set& s) {
    std::set<int32_t> out;
    for (const auto& r : s.ranges())
        for (int32_t row = r.begin; row < r.end; ++row)
            out.insert(row);
    return out;
}

// Ranges are half open, so each row goes in as the one-row range from row to row + 1. Whether
// neighbours are joined makes no difference to rows_of, which lists single rows.
index_set set_of(const std::set<int32_t>& rows) {
    index_set s;
    for (int32_t row : rows)
        s.add_range(row, row + 1);
    return s;
}

px_mouse_button_event_t left_press() {
    px_mouse_button_event_t e{};
    e.button = px_button_left;
    e.click_count = 1;
    return e;
}

// make has to run before source, which dereferences made. The callbacks capture this and write to
// the fixture's fields, so a table made here must not outlive the fixture.
class table_builder_test : public testing::Test {
protected:
    std::unique_ptr<table_builder> builder(uint64_t count, row_change_list changes = {}) {
        auto b = std::make_unique<table_builder>(
            count, [this](uint64_t, bool) { return std::make_unique<alpha_builder>(counts); },
            std::move(changes));
        b->on_selection_changed = [this](int32_t cursor, const index_set& s) {
            reported_cursor = cursor;
            reported = rows_of(s);
        };
        return b;
    }
    handler_owning_table_control& make(table_builder& b) {
        made = b.create();
        window.set_root_control(made.get());
        return static_cast<handler_owning_table_control&>(*made);
    }
    builder_table_data_source& source() {
        return static_cast<builder_table_data_source&>(static_cast<table_control&>(*made).data_source());
    }
    // TearDown runs before the members are destroyed, and made is destroyed before window.
    // Clearing the root here keeps the window from being left with a pointer to a control that is
    // gone.
    void TearDown() override { window.set_root_control(nullptr); }

    build_counts counts;
    fake_window window;
    SP<control> made;
    // -2 is no row number, so finding it unchanged after some calls proves that no notice arrived.
    int32_t reported_cursor = -2;
    std::set<int32_t> reported;
};

TEST_F(table_builder_test, page_selection_wins_and_an_empty_one_clears_the_users) {
    auto b = builder(10);
    b->selection = set_of({4});
    make(*b);
    EXPECT_EQ(source().selection.anchor(), 4);
    source().row_clicked(6, left_press());
    EXPECT_EQ(reported, (std::set<int32_t>{6}));
    EXPECT_EQ(reported_cursor, 6);

    // This builder never sets a selection, and the empty default still counts as the page's
    // choice: the update drops the user's row 6 instead of keeping it.
    auto again = builder(10);
    again->update(*made);
    EXPECT_TRUE(source().selection.selected().empty());
    EXPECT_FALSE(source().is_selected(6));
}

TEST_F(table_builder_test, cursor_moves_clamp_to_the_rows_and_pass_unselectable_ones) {
    struct move_case {
        const char* name;
        std::set<int32_t> unselectable;
        int32_t from;
        int32_t delta;
        int32_t expected;
    };
    // A target outside the table is first held to the rows, then unselectable rows are passed.
    // From 7 by 3 the target 10 is held to 9, which is refused, so the cursor settles on 8. From 2
    // by 1 it lands on 3 and goes on past 4 to 5. From 7 by 1 both 8 and 9 are refused, so it
    // stays on 7.
    const std::vector<move_case> cases{
        {"clamped to the last row", {}, 8, 3, 9},
        {"clamped, last row unselectable", {9}, 7, 3, 8},
        {"passes unselectable rows downwards", {3, 4}, 2, 1, 5},
        {"passes unselectable rows upwards", {3, 4}, 5, -1, 2},
        {"clamped to row 0", {}, 2, -5, 0},
        {"nothing selectable that way", {8, 9}, 7, 1, 7},
    };
    for (const move_case& c : cases) {
        auto b = builder(10);
        b->selection = set_of({c.from});
        const std::set<int32_t> unselectable = c.unselectable;
        b->is_selectable_row = [unselectable](int32_t row) { return !unselectable.count(row); };
        make(*b);
        source().move_selection(c.delta, false, true);
        EXPECT_EQ(source().selection.anchor(), c.expected) << c.name;
        EXPECT_EQ(rows_of(source().selection.selected()), (std::set<int32_t>{c.expected})) << c.name;
    }
}

TEST_F(table_builder_test, extending_moves_add_rows_to_the_selection) {
    auto b = builder(10);
    b->selection = set_of({2});
    make(*b);
    // With the second argument true the old row stays selected and every row on the way joins it:
    // from 2 by 2 gives 2, 3 and 4, with the cursor on the far end.
    source().move_selection(2, true, false);
    EXPECT_EQ(rows_of(source().selection.selected()), (std::set<int32_t>{2, 3, 4}));
    EXPECT_EQ(reported_cursor, 4);
}

TEST_F(table_builder_test, first_and_last_pick_selectable_rows_inside_the_table) {
    auto b = builder(10);
    // Both end rows are refused, so the search from the last row goes back to 8 and the one from
    // the first goes on to 1.
    b->is_selectable_row = [](int32_t row) { return row != 0 && row != 9; };
    make(*b);
    source().select_last();
    EXPECT_EQ(rows_of(source().selection.selected()), (std::set<int32_t>{8}));
    source().select_first();
    EXPECT_EQ(rows_of(source().selection.selected()), (std::set<int32_t>{1}));

    // The new builder brings no row predicate, so row 9 can be selected again after the update.
    auto all = builder(10);
    all->update(*made);
    source().select_last();
    EXPECT_EQ(source().selection.anchor(), 9) << "the last row, never the row count";
}

TEST_F(table_builder_test, table_without_selection_selects_nothing) {
    auto b = builder(5);
    b->selectable = false;
    auto& table = make(*b);
    source().row_clicked(1, left_press());
    source().select_first();
    source().select_last();
    source().move_selection(1, false, true);
    EXPECT_TRUE(source().selection.selected().empty());
    EXPECT_EQ(reported_cursor, -2) << "no selection notice";
    // Turning selection off does not take the table out of the focus order; having no rows does,
    // as the next update shows.
    EXPECT_TRUE(table.is_focusable());
    // Removing five rows at 0 agrees with the step from 5 rows to 0.
    auto empty = builder(0, {{0, 5, 0, row_animation::none}});
    empty->update(table);
    EXPECT_FALSE(table.is_focusable()) << "no rows, no focus";
}

// The stand-in popup records where the menu opened.
std::vector<vec2> popup_positions;
// A free function has no captures, so the positions go into a vector at namespace level. It keeps
// its contents between tests, so a test must clear it before counting.
uint32_t recording_popup(px_window_t*, vec2 position, native_menu&, const menu_entry_table&) {
    popup_positions.push_back(position);
    return 0;
}

// A real (headless) native window for the popup hook to receive.
class table_menu_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        px_set_menu_popup_hook(recording_popup);
    }
    void TearDown() override {
        // The hook is taken out before the platform shuts down, in the reverse of the order in
        // SetUp, so it does not stay installed for later tests.
        px_set_menu_popup_hook(nullptr);
        headless_platform::TearDown();
    }
};

TEST_F(table_menu_test, context_menu_without_event_opens_at_the_cursor_rows_bottom_left) {
    popup_positions.clear();
    build_counts counts;
    fake_window window;
    handler_log log;
    px_window_t* native = px_create_window(std::make_unique<recording_handler>(log), nullptr, 300, 400,
                                           "table", rgba8{0xFF336699}, 0);
    ASSERT_NE(native, nullptr);
    window.native = native;

    auto b = std::make_unique<table_builder>(
        20, [&](uint64_t, bool) { return std::make_unique<alpha_builder>(counts); });
    b->selection = set_of({3});
    std::vector<int32_t> menu_rows;
    b->add_menu_items = [&](int32_t row, menu_item_t& menu, memory_arena&) {
        menu_rows.push_back(row);
        menu_item_t item;
        item.caption = "Open";
        item.command = "open";
        menu.children.push_back(item);
    };
    SP<control> root(new control);
    window.set_root_control(root.get());
    SP<control> made = b->create();
    auto& table = static_cast<handler_owning_table_control&>(*made);
    root->add_child(&table);
    table.set_bounds({10, 20, 210, 400});
    table.update_layout();
    // The height is read from the table, so the expected position holds whatever height the rows
    // get.
    const double h = table.row_height();
    ASSERT_GT(h, 0);

    ASSERT_TRUE(table.run_command("context_menu", value::make_object(), {}));
    ASSERT_EQ(popup_positions.size(), 1u);
    EXPECT_EQ(popup_positions[0].x, 10);
    // The table starts at y = 20 and three rows lie above row 3. Adding its own height less 1
    // gives its last pixel line: with rows 20 high that would be 20 + 60 + 20 - 1 = 99.
    EXPECT_EQ(popup_positions[0].y, 20 + 3 * h + h - 1);
    EXPECT_EQ(menu_rows, std::vector<int32_t>{3});

    // No cursor and no position: nothing opens.
    b->selection = index_set();
    b->update(table);
    table.run_command("context_menu", value::make_object(), {});
    EXPECT_EQ(popup_positions.size(), 1u);

    // The fake window lets go of the control tree first. The native window is destroyed last,
    // because window.native points to it until then.
    window.set_root_control(nullptr);
    made = nullptr;
    px_destroy_window(native);
}

// The page's model: the selected rows, carried through each record; rows a record removes leave it.
std::set<int32_t> carry(const std::set<int32_t>& rows, const row_change_list& changes) {
    std::set<int32_t> out = rows;
    for (const row_change& c : changes) {
        // Each record gets a fresh set, since its index refers to the rows as the record before
        // left them. With rows 1, 3 and 6 and a record at 2 that removes 3 and inserts 1, row 3
        // drops out and 6 becomes 4, leaving 1 and 4.
        std::set<int32_t> next;
        for (int32_t row : out)
            if (row < c.index || row >= c.index + c.removed)
                next.insert(int32_t(map_row_through_changes(row, {c})));
        out = std::move(next);
    }
    return out;
}

TEST_F(table_builder_test, large_table_keeps_its_selection_across_seeded_replays) {
    // The fixed seed makes each run draw the same sequence from the generator, and printing it
    // ties a failure in a log to its input.
    const uint32_t seed = 0x7AB1Eu;
    std::cout << "table replay seed " << seed << "\n";
    std::mt19937 random(seed);
    auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(random);
    };

    int64_t count = 10000;
    std::set<int32_t> model;
    // Rows drawn twice collapse in the set, so the model may start with fewer than 300 rows.
    for (int i = 0; i < 300; ++i)
        model.insert(int32_t(pick(0, count - 1)));
    auto b = builder(uint64_t(count));
    b->selection = set_of(model);
    make(*b);
    ASSERT_EQ(rows_of(source().selection.selected()), model);

    for (int step = 0; step < 60; ++step) {
        row_change_list changes;
        const int records = int(pick(1, 4));
        for (int r = 0; r < records; ++r) {
            row_change c;
            // Both bounds are inclusive, so the index may equal count, which means a change at the
            // very end.
            c.index = pick(0, count);
            // The removal is held to the rows left after the index, so count cannot go below zero
            // and no record reaches past the end.
            c.removed = pick(0, std::min<int64_t>(40, count - c.index));
            c.inserted = pick(0, 40);
            c.kind = static_cast<row_animation>(pick(0, 2));
            // count moves on inside the loop, so the next record's index is drawn from the
            // numbering this one leaves.
            count += c.inserted - c.removed;
            changes.push_back(c);
        }
        // The table's own bookkeeping moves the selection with its rows.
        SP<builder_table_data_source> shadow(
            new builder_table_data_source(int32_t(source().count), nullptr, set_of(model)));
        shadow->selectable = true;
        // shadow was given the old row count and the old selection, so it has to be made before
        // model is carried forward and before the update changes source().count.
        model = carry(model, changes);
        auto next = builder(uint64_t(count), changes);
        // The page hands the table the finished selection, so the table's own check cannot tell
        // whether the replay moved the rows. shadow covers that: it starts from the old selection
        // and gets only the records.
        next->selection = set_of(model);
        next->update(*made);
        ASSERT_EQ(source().count, count) << "step " << step;
        ASSERT_EQ(rows_of(source().selection.selected()), model) << "step " << step;
        // With a subscriber attached, the replay has someone to notify, as it would under a real
        // table.
        table_data_source::ignoring_subscriber quiet;
        shadow->set_subscriber(&quiet);
        shadow->apply_changes(changes, uint64_t(count));
        ASSERT_EQ(rows_of(shadow->selection.selected()), model) << "step " << step;
    }
}

} // namespace
