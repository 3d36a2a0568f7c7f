// The list of row controls: row creation at the close of a batch, stacking, the scroll anchor, focus
// after removal, parking of rows out of view, and a seeded model of random edits and scrolls.
#include "ui/widgets/list/list_control.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/pixel_snap.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/support/fake_table_source.h"

namespace {

// Row r's content is a focusable leaf of the height heights[r], 100 wide.
class height_source : public fake_table_source {
public:
    // One entry per row of the source, indexed by row. It has to be changed before the rows are
    // announced, since creating a cell reads the height of its row.
    std::vector<double> heights;
    // Borrowed pointers in order of creation, which matches the row order only until rows are
    // inserted or removed. Entries are not taken out when their row goes, so they must not be used
    // after that.
    std::vector<sized_control*> made;

    // The base class is initialised first, so it reads the size of h before the vector is moved
    // into heights.
    explicit height_source(std::vector<double> h)
        : fake_table_source(int32_t(h.size())), heights(std::move(h)) {}

    // Each request is recorded, even a declined one, so tests can count when and how often the
    // list asks. Returning null declines the row.
    SP<control> create_cell(int32_t row, bool is_new) override {
        created_cells.emplace_back(row, is_new);
        if (rows_without_cell.count(row))
            return nullptr;
        const double h = heights[size_t(row)];
        SP<sized_control> c = sized({0, 0}, {100, h});
        c->focusable = true;
        made.push_back(c.get());
        return c;
    }
    // The heights go in first: closing the batch inside insert_rows can ask for the new cells at
    // once, and they would otherwise get the heights of other rows or read past the end.
    void insert(int32_t index, std::vector<double> h) {
        heights.insert(heights.begin() + index, h.begin(), h.end());
        insert_rows(index, int32_t(h.size()));
    }
    void remove(int32_t index, int32_t count) {
        heights.erase(heights.begin() + index, heights.begin() + index + count);
        remove_rows(index, count);
    }
};

// Plays the part of a scroll area around the list. open() builds source and list and makes the
// list the window's root, relayout() gives the list its full height, and show() tells it which
// part is in view. Until show() is called the list has no visible rectangle, so tests about
// attaching rows call it first.
class list_control_test : public testing::Test {
protected:
    void open(std::vector<double> heights, double width = 200) {
        source = new height_source(std::move(heights));
        list = new list_control(source);
        window.set_root_control(list.get());
        width_ = width;
        relayout();
    }
    // Members are destroyed in reverse order, so the list goes before the window. The window has
    // to let go of its root while the list still exists.
    void TearDown() override { window.set_root_control(nullptr); }

    // What a scroll area does after a change: size the list to its measure and lay it out.
    void relayout() {
        // The height offered is practically unlimited, so the preferred height is that of the
        // stacked rows and not of a viewport.
        const double h = list->measure({width_, 1e9}).preferred.y;
        list->set_bounds({0, 0, width_, h});
        list->update_layout();
    }
    void show(double top, double bottom) {
        list->set_visible_rect({0, top, width_, bottom}, {0, top, width_, bottom});
    }
    // Gives null for a row whose cell was declined, and the row must exist. attached() follows the
    // pointer, so it must not be asked about a declined row.
    list_item_control* item(int32_t row) { return list->items()[size_t(row)].get(); }
    // A row out of view stays alive but is parked under the list's holder, so its parent tells
    // whether it is attached.
    bool attached(int32_t row) { return item(row)->parent() == list.get(); }

    fake_window window;
    SP<height_source> source;
    SP<list_control> list;
    double width_ = 200;
};

TEST_F(list_control_test, empty_source_measures_nothing_and_anchors_to_the_bare_offset) {
    open({});
    const measure_result m = list->measure({200, 500});
    EXPECT_EQ(m.preferred.x, 0);
    EXPECT_EQ(m.preferred.y, 0);
    list->save_scroll_anchor({5, 7});
    // With no rows there is nothing to tie the anchor to. The row is -1 and the saved offset is
    // handed back as it is.
    EXPECT_EQ(list->anchor_row(), -1);
    const vec2 p = list->scroll_anchor_position();
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);
}

TEST_F(list_control_test, declined_row_stays_empty_and_takes_no_room) {
    source = new height_source({10, 20, 30});
    // Set before the list is built, because the list asks for its cells when it takes over the
    // source; that is why this test does not use open().
    source->rows_without_cell = {1};
    list = new list_control(source);
    window.set_root_control(list.get());
    relayout();
    ASSERT_EQ(list->items().size(), 3u);
    EXPECT_EQ(item(1), nullptr);
    // The declined row 1 would have been 20 high. Row 2 follows row 0 directly at 10, and the
    // total is 10 + 30 = 40.
    EXPECT_EQ(item(2)->bounds().y0, 10);
    EXPECT_EQ(list->measure({200, 1000}).preferred.y, 40);
}

TEST_F(list_control_test, anchor_follows_insertions_and_removals) {
    open({20, 20, 20, 20, 20});
    // Row 2 covers 40 to 60, so y = 45 is stored as row 2 with an offset of 5.
    list->save_scroll_anchor({3, 45});
    EXPECT_EQ(list->anchor_row(), 2);
    EXPECT_EQ(list->anchor_offset().y, 5);

    source->insert(1, {20, 20});
    // The anchor's row number moves with the insertion itself, before a layout. Its position needs
    // the new bounds, so it is read after relayout(): 4 * 20 + 5 = 85.
    EXPECT_EQ(list->anchor_row(), 4);
    relayout();
    EXPECT_EQ(list->scroll_anchor_position().y, 85);

    // Removing the anchor's rows re-anchors to the row that took their place, at its origin.
    source->remove(3, 2);
    EXPECT_EQ(list->anchor_row(), 3);
    EXPECT_EQ(list->anchor_offset().x, 0);
    EXPECT_EQ(list->anchor_offset().y, 0);

    // A removal reaching the end re-anchors one row earlier.
    source->remove(3, 2);
    EXPECT_EQ(list->anchor_row(), 2);
}

TEST_F(list_control_test, shrinking_anchor_row_pulls_the_anchor_up_but_not_above_its_top) {
    open({20, 40, 20});
    // Row 1 covers 20 to 60, which puts y = 50 at an offset of 30 within it.
    list->save_scroll_anchor({0, 50});
    ASSERT_EQ(list->anchor_row(), 1);
    ASSERT_EQ(list->anchor_offset().y, 30);
    // The offset drops by as much as the row shrinks: from 40 to 30 it goes from 30 to 20.
    // Shrinking from 30 to 5 would take it to -5, so it stops at 0.
    source->made[1]->resize({0, 0}, {100, 30});
    relayout();
    EXPECT_EQ(list->anchor_offset().y, 20);
    source->made[1]->resize({0, 0}, {100, 5});
    relayout();
    EXPECT_EQ(list->anchor_offset().y, 0);
    // A tall row growing or shrinking keeps the offset, clamped to the row.
    source->made[1]->resize({0, 0}, {100, ui_scaled(50) + 100});
    relayout();
    list->save_scroll_anchor({0, 20 + 90});
    source->made[1]->resize({0, 0}, {100, ui_scaled(50) + 10});
    relayout();
    // The row loses 90, which would pull an offset of 90 down to 0 by the rule for small rows. A
    // tall row keeps its offset instead, limited to its new height: at scale 1 that is min(90, 60)
    // = 60.
    EXPECT_EQ(list->anchor_offset().y, std::min(90.0, ui_scaled(50) + 10));
}

TEST_F(list_control_test, nested_batches_create_rows_once_at_the_outermost_close) {
    open({10, 10});
    source->clear_records();
    source->begin();
    // Both heights are added up front, because the cells are requested only when the outer batch
    // closes and both must be found then.
    source->heights.insert(source->heights.end(), {10, 10});
    source->insert_rows(2, 1);
    source->insert_rows(3, 1);
    EXPECT_TRUE(source->created_cells.empty());
    // The entries exist at once, so row numbers agree with the source during the batch even though
    // no cell has been created.
    EXPECT_EQ(list->items().size(), 4u);
    source->end();
    EXPECT_EQ(source->created_cells.size(), 2u);
    EXPECT_NE(item(2), nullptr);
    // No relayout() was called, so closing the batch has already stacked the new rows: 10 + 10 +
    // 10 puts row 3 at 30.
    EXPECT_EQ(item(3)->bounds().y0, 30);
}

TEST_F(list_control_test, focus_moves_to_the_successor_or_the_last_row_when_its_row_goes) {
    open({20, 20, 20, 20});
    show(0, 100);
    focus(*item(1), list.get());
    ASSERT_EQ(list->focused_child(), item(1));
    source->remove(1, 1);
    // item(1) is looked up again after the removal and is now the former row 2. Focus stays at the
    // same index but on another control.
    EXPECT_EQ(list->focused_child(), item(1));

    focus(*item(2), list.get());
    // Row 2 is the last of the three remaining rows and has no successor, so focus goes back to
    // row 1.
    source->remove(2, 1);
    EXPECT_EQ(list->focused_child(), item(1));
    EXPECT_TRUE(attached(1));
}

TEST_F(list_control_test, focused_row_scrolled_out_stays_attached_and_focus_neighbours_attach) {
    std::vector<double> heights(50, 20);
    open(heights);
    show(0, 60);
    focus(*item(1), list.get());
    // Only the rows around 400 to 460 meet the view now. Row 1 stays because it holds the focus,
    // while its neighbours 0 and 2 are parked like the rest.
    show(400, 460);
    EXPECT_TRUE(attached(1));
    EXPECT_FALSE(attached(0));
    EXPECT_FALSE(attached(2));
    EXPECT_TRUE(attached(21));
    EXPECT_FALSE(attached(49));

    control_list focusable;
    // The call returns parked rows too, and it also attaches some of them: both neighbours of the
    // focused row and the last row, which were parked a moment ago.
    list->collect_focusable(focusable);
    EXPECT_EQ(focusable.size(), 50u);
    for (int32_t row : {0, 1, 2, 49})
        EXPECT_TRUE(attached(row)) << row;
}

TEST_F(list_control_test, parked_row_that_grows_remeasures_the_list) {
    std::vector<double> heights(20, 20);
    open(heights);
    show(0, 40);
    ASSERT_FALSE(attached(10));
    // Row 10 is under the holder and not the list, so its change of size must still be passed on.
    // The measure is read without a relayout: 400 plus the 30 gained.
    source->made[10]->resize({0, 0}, {100, 50});
    EXPECT_EQ(list->measure({200, 1e9}).preferred.y, 20 * 20 + 30);
}

TEST_F(list_control_test, enter_and_exit_run_their_callbacks) {
    open({10});
    int entered = 0, exited = 0;
    list->enter_callback = [&] { ++entered; };
    list->exit_callback = [&] { ++exited; };
    // Both calls return false although the callbacks run, so a callback does not turn the event
    // into a handled one.
    EXPECT_FALSE(list->mouse_enter());
    EXPECT_FALSE(list->mouse_exit());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
}

TEST_F(list_control_test, visible_rows_are_told_when_they_change_and_empty_past_either_end) {
    open(std::vector<double>(10, 20));
    std::vector<std::pair<int32_t, int32_t>> told;
    list->visible_rows_callback = [&](int32_t first, int32_t end) { told.emplace_back(first, end); };
    relayout();
    EXPECT_TRUE(told.empty()) << "nothing is told before a scroll area gives a rectangle";
    // With rows of 20, the range 30 to 70 touches rows 1, 2 and 3. The end is exclusive, so {1, 4}
    // is told, and 35 to 75 gives the same pair and stays silent.
    show(30, 70);
    show(35, 75); // the same rows
    show(0, 0);
    show(200, 200);
    // Rows that grow move the view's rows without a new rectangle.
    source->made[0]->resize({0, 0}, {100, 100});
    relayout();
    const std::vector<std::pair<int32_t, int32_t>> expected{{1, 4}, {0, 0}, {10, 10}, {6, 6}};
    EXPECT_EQ(told, expected);
}

// Random insertions, removals, height changes and scrolls against the invariants: one entry per
// row, every item under exactly one of list and holder, rows stacked without gaps at their heights,
// and exactly the rows meeting the visible rectangle attached.
TEST_F(list_control_test, seeded_model_keeps_rows_stacked_and_only_visible_rows_attached) {
    const uint32_t seed = 0x1157u;
    // The seed is fixed and printed, so a failing step can be repeated.
    std::cout << "list model seed " << seed << "\n";
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    open({});
    double top = 0;
    const double view = 150;
    for (int step = 0; step < 400; ++step) {
        const int32_t rows = int32_t(source->heights.size());
        const int op = pick(0, 3);
        // An empty list always gets an insertion, since the other edits need an existing row to
        // pick.
        if (op == 0 || rows == 0) {
            std::vector<double> h(size_t(pick(1, 6)));
            for (auto& v : h)
                v = pick(1, 60);
            source->insert(pick(0, rows), h);
        } else if (op == 1) {
            const int32_t index = pick(0, rows - 1);
            // The count is limited to the rows from index on, so a removal can reach the end of
            // the list but not go past it.
            source->remove(index, pick(1, std::min(4, rows - index)));
        } else if (op == 2) {
            const int32_t row = pick(0, rows - 1);
            const double h = pick(1, 60);
            source->heights[size_t(row)] = h;
            // The control is reached through its row and not through made, whose order no longer
            // matches the rows after random edits. The heights entry is changed along with it, as
            // the checks below compare against that.
            static_cast<sized_control*>(item(row)->content())->resize({0, 0}, {100, h});
        }
        relayout();
        const double total = list->height();
        if (op == 3)
            top = pick(0, int(std::max(total - view, 0.0)));
        // Removals and shrinking rows can leave the old scroll position beyond the end, so it is
        // pulled back as a scroll area would do. Content shorter than the view gives 0.
        top = std::min(top, std::max(total - view, 0.0));
        show(top, top + view);

        ASSERT_EQ(list->items().size(), source->heights.size()) << "step " << step;
        double y = 0;
        for (int32_t r = 0; r < int32_t(source->heights.size()); ++r) {
            list_item_control* it = item(r);
            ASSERT_NE(it, nullptr);
            ASSERT_TRUE(it->parent() == list.get() || it->parent() == list->holder()) << "step " << step;
            ASSERT_EQ(it->bounds().y0, y) << "step " << step << " row " << r;
            ASSERT_EQ(it->height(), source->heights[size_t(r)]) << "step " << step << " row " << r;
            ASSERT_EQ(it->width(), width_);
            y += it->height();
            // The two edges differ: a row ending exactly at the top is out, while one starting
            // exactly at the bottom is in. With top = 20, a row from 0 to 20 is parked and one
            // starting at 170 is attached. No row has focus in this test, so none stays attached
            // for that reason.
            const bool meets = top < it->bounds().y1 && top + view >= it->bounds().y0;
            ASSERT_EQ(attached(r), meets) << "step " << step << " row " << r;
        }
        int32_t children = 0;
        for (control* c = list->first_child(); c; c = c->next_sibling())
            ++children;
        int32_t parked = 0;
        for (control* c = list->holder()->first_child(); c; c = c->next_sibling())
            ++parked;
        // Together with the parent check above, this shows that neither the list nor the holder
        // has children besides the rows, such as items left over from removed ones.
        ASSERT_EQ(children + parked, int32_t(source->heights.size()));
    }
}

} // namespace
