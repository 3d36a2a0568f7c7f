// The selection of table rows: the click rules with the calls the data source hears, keyboard
// movement, and the anchor as rows come and go.
#include "ui/widgets/table/table_selection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ranges = std::vector<index_set::range>;

// Writes the ranges back to back with half-open ends, as in "[2,4)[7,8)"; an empty set gives an
// empty string.
std::string describe(const index_set& s) {
    std::ostringstream out;
    for (const index_set::range& r : s.ranges())
        out << "[" << r.begin << "," << r.end << ")";
    return out.str();
}

// Records the calls as "+[b,e)" and "-[b,e)".
class recording_handler : public table_selection::handler {
public:
    // Rows are clamped against this count, so 9 is the last row unless a test changes it.
    int32_t rows = 10;
    std::string calls;

    int32_t row_count() override { return rows; }
    void added_to_selection(int32_t begin, int32_t end) override { note('+', begin, end); }
    void removed_from_selection(int32_t begin, int32_t end) override { note('-', begin, end); }

private:
    void note(char sign, int32_t begin, int32_t end) {
        if (!calls.empty())
            calls += ' ';
        // The parentheses matter: they build a std::string first. Without them the char would be
        // added to the literal's pointer as an offset.
        calls += sign + ("[" + std::to_string(begin) + "," + std::to_string(end) + ")");
    }
};

// A selection holding the rows with the anchor given, whose handler has heard nothing yet.
struct selection_fixture {
    // Declared before the selection, so it is destroyed after it and the pointer handed over below
    // stays valid for the selection's whole life.
    recording_handler handler;
    table_selection selection;

    selection_fixture(const ranges& rows, int32_t anchor, bool swap_mode = false) {
        // The rows go in before the handler is attached, which keeps them out of the record. The
        // anchor is taken as given even when the rows don't hold it: one click case starts with
        // [5,6) and anchor 2.
        selection.set(index_set(rows), anchor);
        selection.set_swap_mode(swap_mode);
        selection.set_handler(&handler);
    }
};

// Builds a press by default; a click count of 0 makes it a release.
px_mouse_button_event_t click_event(int32_t button, uint32_t modifiers, int32_t click_count = 1) {
    px_mouse_button_event_t e{};
    e.button = button;
    e.click_count = click_count;
    e.modifiers = modifiers;
    e.contact_size = 1;
    return e;
}

// One click with the state before and after it. An anchor of -1 means there is none, and the rows
// are half-open ranges, so {2, 4} selects rows 2 and 3.
struct click_case {
    const char* name;
    ranges before;
    int32_t anchor_before;
    bool swap_mode;
    int32_t row;
    int32_t button;
    uint32_t modifiers;
    // What click returns. It names the rule that applied, not whether rows changed: shift without
    // an anchor gives range_selected and leaves the selection empty.
    selection_change result;
    ranges after;
    int32_t anchor_after;
    // The exact calls in order, with removals before additions. Rows that stay selected may be
    // reported again: a plain click on 3 within [2,4) gives "-[2,4) +[3,4)".
    const char* calls;
};

constexpr int32_t left = px_button_left;
constexpr int32_t right = px_button_right;
constexpr uint32_t ctrl = px_mod_ctrl;
constexpr uint32_t shift = px_mod_shift;
constexpr uint32_t alt = px_mod_alt;

// A plain click leaves one row, and ctrl toggles one. Shift spans from the anchor to the clicked
// row and leaves the anchor alone, so anchor 2 and a click on 6 give [2,7). A right click inside
// the selection keeps it; outside, it selects as a plain click does, even with ctrl. Alt swaps the
// anchor row for the clicked one, but only in swap mode and without shift. When ctrl removes the
// anchor row 2 from [2,4) and [7,8), the anchor goes to 7, not to the nearer row 3.
TEST(table_selection, click_rules) {
    using change = selection_change;
    // clang-format off
    const std::vector<click_case> cases = {
        {"plain on another row", {{2, 4}}, 2, false, 5, left, 0, change::single_row, {{5, 6}}, 5, "-[2,4) +[5,6)"},
        {"plain inside a range", {{2, 4}}, 2, false, 3, left, 0, change::single_row, {{3, 4}}, 3, "-[2,4) +[3,4)"},
        {"plain on the only selected row", {{5, 6}}, 5, false, 5, left, 0, change::none, {{5, 6}}, 5, ""},
        {"ctrl adds", {{2, 4}}, 2, false, 7, left, ctrl, change::row_added, {{2, 4}, {7, 8}}, 7, "+[7,8)"},
        {"ctrl removes the anchor", {{2, 4}, {7, 8}}, 2, false, 2, left, ctrl, change::row_removed,
         {{3, 4}, {7, 8}}, 7, "-[2,3)"},
        {"ctrl removes another row", {{2, 4}, {7, 8}}, 7, false, 3, left, ctrl, change::row_removed,
         {{2, 3}, {7, 8}}, 7, "-[3,4)"},
        {"ctrl removes the last row", {{5, 6}}, 5, false, 5, left, ctrl, change::row_removed, {}, -1, "-[5,6)"},
        {"shift replaces with the range", {{2, 3}, {8, 9}}, 2, false, 0, left, shift, change::range_selected,
         {{0, 3}}, 2, "-[2,3) -[8,9) +[0,3)"},
        {"shift downwards", {{2, 3}}, 2, false, 6, left, shift, change::range_selected, {{2, 7}}, 2,
         "-[2,3) +[2,7)"},
        {"ctrl shift adds the range", {{2, 3}, {8, 9}}, 2, false, 6, left, ctrl | shift, change::range_added,
         {{2, 7}, {8, 9}}, 2, "+[2,7)"},
        {"shift without an anchor", {}, -1, false, 6, left, shift, change::range_selected, {}, -1, ""},
        {"right inside the selection", {{2, 5}}, 2, false, 3, right, 0, change::none, {{2, 5}}, 2, ""},
        {"right outside the selection", {{2, 5}}, 2, false, 7, right, 0, change::single_row, {{7, 8}}, 7,
         "-[2,5) +[7,8)"},
        {"right with ctrl outside", {{2, 5}}, 2, false, 7, right, ctrl, change::single_row, {{7, 8}}, 7,
         "-[2,5) +[7,8)"},
        {"alt swaps the anchor row", {{2, 3}, {5, 6}}, 2, true, 8, left, alt, change::swapped, {{5, 6}, {8, 9}},
         8, "-[2,3) +[8,9)"},
        {"alt on a selected row", {{2, 3}, {5, 6}}, 2, true, 5, left, alt, change::none, {{2, 3}, {5, 6}}, 2, ""},
        {"alt without an anchor", {}, -1, true, 8, left, alt, change::swapped, {{8, 9}}, 8, "+[8,9)"},
        {"alt with the anchor outside the selection", {{5, 6}}, 2, true, 8, left, alt, change::swapped,
         {{5, 6}, {8, 9}}, 8, "+[8,9)"},
        {"alt without swap mode", {{2, 3}}, 2, false, 8, left, alt, change::single_row, {{8, 9}}, 8,
         "-[2,3) +[8,9)"},
        {"alt shift is not a swap", {{2, 3}}, 2, true, 4, left, alt | shift, change::range_selected, {{2, 5}}, 2,
         "-[2,3) +[2,5)"},
    };
    // clang-format on
    for (const click_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh selection for each case, so no rows, anchor or recorded calls carry over.
        selection_fixture f(c.before, c.anchor_before, c.swap_mode);
        EXPECT_EQ(f.selection.click(c.row, click_event(c.button, c.modifiers)), c.result);
        EXPECT_EQ(describe(f.selection.selected()), describe(index_set(c.after)));
        EXPECT_EQ(f.selection.anchor(), c.anchor_after);
        EXPECT_EQ(f.handler.calls, c.calls);
    }
}

TEST(table_selection, a_release_changes_nothing) {
    selection_fixture f({{2, 3}}, 2);
    // Row 6 is outside the selection, so a plain press there would have replaced it with [6,7).
    EXPECT_EQ(f.selection.click(6, click_event(left, 0, 0)), selection_change::none);
    EXPECT_EQ(describe(f.selection.selected()), "[2,3)");
    EXPECT_EQ(f.handler.calls, "");
}

TEST(table_selection, set_reports_changes_and_chooses_an_anchor) {
    selection_fixture f({{2, 5}}, 3);
    // The same rows: only the anchor moves.
    EXPECT_FALSE(f.selection.set(index_set({{2, 5}}), 4));
    EXPECT_EQ(f.selection.anchor(), 4);
    EXPECT_EQ(f.handler.calls, "");
    // The anchor stays where the new set holds it...
    EXPECT_TRUE(f.selection.set(index_set({{0, 1}, {4, 6}}), -1));
    EXPECT_EQ(f.selection.anchor(), 4);
    // Whole ranges are reported, not the difference: row 4 is in both sets, yet it is removed with
    // [2,5) and added again with [4,6).
    EXPECT_EQ(f.handler.calls, "-[2,5) +[0,1) +[4,6)");
    // ...else it goes to the set's first row.
    EXPECT_TRUE(f.selection.set(index_set({{7, 9}}), -1));
    // An anchor of -1 lets set choose. Row 4 isn't in [7,9), so the anchor becomes 7; an empty set
    // below leaves none.
    EXPECT_EQ(f.selection.anchor(), 7);
    EXPECT_TRUE(f.selection.set(index_set(), -1));
    EXPECT_EQ(f.selection.anchor(), -1);
}

// The target is the anchor plus the delta, clamped to rows 0 to 9: 2 - 5 ends at 0, and 4 + 100
// ends at 9.
TEST(table_selection, move_selects_the_row_it_reaches_within_the_table) {
    struct move_case {
        int32_t from;
        int32_t delta;
        const char* after;
    };
    for (const move_case& c :
         std::vector<move_case>{{2, 1, "[3,4)"}, {2, -5, "[0,1)"}, {9, 1, "[9,10)"}, {4, 100, "[9,10)"}}) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        selection_fixture f({{c.from, c.from + 1}}, c.from);
        f.selection.move(c.delta, false);
        EXPECT_EQ(describe(f.selection.selected()), c.after);
    }
    // Staying on the last row tells the handler nothing.
    selection_fixture last({{9, 10}}, 9);
    last.selection.move(1, false);
    EXPECT_EQ(last.handler.calls, "");
}

// Each step adds the rows from the old anchor to the new one, both included, and then moves the
// anchor. From 2, two steps down add [2,4) and [3,5), leaving the anchor at 4. Three up reach row
// 1 and add [1,5). Moving back deselects nothing, so the selection only grows here.
TEST(table_selection, move_with_extend_carries_the_anchor_and_accumulates) {
    selection_fixture f({{2, 3}}, 2);
    f.selection.move(1, true);
    f.selection.move(1, true);
    EXPECT_EQ(describe(f.selection.selected()), "[2,5)");
    EXPECT_EQ(f.selection.anchor(), 4);
    f.selection.move(-3, true);
    EXPECT_EQ(describe(f.selection.selected()), "[1,5)");
    EXPECT_EQ(f.selection.anchor(), 1);
    EXPECT_EQ(f.handler.calls, "+[2,4) +[3,5) +[1,5)");
}

TEST(table_selection, move_needs_an_anchor_and_rows) {
    // With no anchor there is no row to move from, so neither kind of move selects anything.
    selection_fixture none({}, -1);
    none.selection.move(1, false);
    none.selection.move(1, true);
    EXPECT_TRUE(none.selection.selected().empty());

    selection_fixture empty_table({{0, 1}}, 0);
    // The table now reports no rows while the selection still holds row 0. Moving or jumping must
    // leave it alone, as there is no row to clamp to.
    empty_table.handler.rows = 0;
    empty_table.selection.move(1, false);
    empty_table.selection.select_first();
    empty_table.selection.select_last();
    EXPECT_EQ(empty_table.handler.calls, "");
}

// Both replace the whole selection with one row. The anchor goes along, so a later move starts
// from there.
TEST(table_selection, select_first_and_last) {
    selection_fixture f({{4, 6}}, 4);
    f.selection.select_last();
    EXPECT_EQ(describe(f.selection.selected()), "[9,10)");
    f.selection.select_first();
    EXPECT_EQ(describe(f.selection.selected()), "[0,1)");
    EXPECT_EQ(f.selection.anchor(), 0);
}

// Removes rows 3 to 5. An anchor among them is lost rather than handed to a neighbour, one below
// them moves up by 3 (9 becomes 6), and one above stays at 2.
TEST(table_selection, anchor_and_rows_follow_removals) {
    struct removal_case {
        int32_t anchor;
        int32_t expected_anchor;
    };
    for (const removal_case& c :
         std::vector<removal_case>{{4, -1}, {3, -1}, {5, -1}, {9, 6}, {6, 3}, {2, 2}}) {
        SCOPED_TRACE("anchor " + std::to_string(c.anchor));
        selection_fixture f({{2, 10}}, c.anchor);
        f.selection.rows_removed(3, 3);
        EXPECT_EQ(f.selection.anchor(), c.expected_anchor);
        // Eight selected rows lose three, and the rest close up from [2,10) to [2,7). The handler
        // hears nothing, because the rows went away rather than being deselected.
        EXPECT_EQ(describe(f.selection.selected()), "[2,7)");
        EXPECT_EQ(f.handler.calls, "");
    }
}

TEST(table_selection, anchor_and_rows_follow_insertions) {
    selection_fixture above({{3, 6}}, 4);
    // Three rows arrive above the selection, so it moves down whole: the anchor goes from 4 to 7
    // and [3,6) becomes [6,9).
    above.selection.rows_inserted(2, 3);
    EXPECT_EQ(above.selection.anchor(), 7);
    EXPECT_EQ(describe(above.selection.selected()), "[6,9)");

    selection_fixture inside({{3, 6}}, 4);
    // Inserting within a range splits it, as new rows come in unselected. Rows 3 and 4 stay, old
    // row 5 becomes 7, and the anchor at 4 lies above the insertion and keeps its place.
    inside.selection.rows_inserted(5, 2);
    EXPECT_EQ(inside.selection.anchor(), 4);
    EXPECT_EQ(describe(inside.selection.selected()), "[3,5)[7,8)");

    selection_fixture at_anchor({{3, 6}}, 4);
    // A row inserted exactly at the anchor pushes it down, so the anchor stays with its old row,
    // now 5. Inserting zero rows changes nothing.
    at_anchor.selection.rows_inserted(4, 1);
    EXPECT_EQ(at_anchor.selection.anchor(), 5);
    at_anchor.selection.rows_inserted(4, 0);
    EXPECT_EQ(at_anchor.selection.anchor(), 5);
    EXPECT_EQ(at_anchor.handler.calls, "");
}

} // namespace
