/*
 * Checks what a table does with its row controls when the data source changes rows in batches:
 * which controls are kept, made or sent away, the keyframes that move them, and where the view
 * ends up. A change goes from the fake source to the table as its subscriber and is placed when
 * the outermost batch ends, so keyframes can be read straight after that, before a frame runs. The
 * tests then advance the clock and look at bounds and child counts. Row pointers that must be
 * followed are taken before the change, because the same index names another row afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/remove_animation.h"
#include "ui/widgets/table/table_fixture.h"

namespace {

class table_batch_test : public table_fixture {
protected:
    // A table of items 0 .. rows-1 in a 200 × 100 area: six 20 px slots over a full viewport.
    void open_items(int32_t rows) {
        std::vector<int64_t> items;
        for (int64_t i = 0; i < rows; ++i)
            items.push_back(i);
        // The count of 0 is only a start: use_items sets the row count to the list's size. Items
        // give a row an identity that survives index shifts, so a label still tells which row a
        // control was made for.
        open(0, {200, 100}, [&](fake_table_source& s) { s.use_items(items); });
    }

    // Counts leaving rows too, which stay children until their remove animation ends. The result
    // is therefore above slot_count() while rows depart and equal to it once they are gone.
    int child_count() const {
        int n = 0;
        for (control* c = table->first_child(); c; c = c->next_sibling())
            ++n;
        return n;
    }
    // The row control showing the item, realised or leaving; none when no child shows it.
    table_row* shown(int64_t item) const {
        const std::string text = "item " + std::to_string(item);
        // The cast relies on the table having no children other than rows. If two rows show the
        // same item, the first in child order is the answer.
        for (control* c = table->first_child(); c; c = c->next_sibling())
            if (shown_text(static_cast<table_row*>(c)) == text)
                return static_cast<table_row*>(c);
        return nullptr;
    }
    // The animation time at which a batch starts. begin_batch() has to run before the change with
    // no frame in between, or the first keyframe would not come out at 0.
    double t0 = 0;
    void begin_batch() { t0 = animation_time(); }
};

using keys = std::vector<std::pair<double, double>>;

// A row's keyframes, times relative to t0.
keys keys_of(control* c, const char* name, double t0) {
    // Stays empty for a null control or a missing animation, so comparing with keys{} checks that
    // nothing moves the row.
    keys out;
    auto* a = c ? dynamic_cast<position_animation*>(c->find_animation(name)) : nullptr;
    if (!a)
        return out;
    // Times are rounded to whole milliseconds, since subtracting two large clock values leaves a
    // residue that would break an exact comparison with 0.1. The positions are not rounded.
    for (const keyframe& k : a->track().keys())
        out.emplace_back(std::round((k.time - t0) * 1000) / 1000, k.value);
    return out;
}

// Seconds from t0 to the end of the row's removal, or -1 when the row is not leaving.
double remove_time(control* c, double t0) {
    auto* a = c ? dynamic_cast<remove_animation*>(c->find_animation("_remove")) : nullptr;
    return a ? std::round((a->end_time() - t0) * 1000) / 1000 : -1;
}

TEST_F(table_batch_test, insertion_at_the_first_slot_row_shifts_the_realised_rows) {
    open_items(1000);
    scroll_to(50 * 20);
    ASSERT_EQ(table->first_slot_row(), 50);
    table_row* item_50 = table->row_control(50);
    // The insertion index is the top row itself, which counts as above the view: the rows on
    // screen keep their place and their indices grow by 3, so row 50 becomes row 53 at 1060 px.
    source->insert_rows(50, 3, true, {7000, 7001, 7002});
    layout();
    EXPECT_EQ(table->first_visible_row(), 53);
    EXPECT_EQ(table->first_slot_row(), 53);
    // The same controls show the same items, three rows further down.
    EXPECT_EQ(table->row_control(53), item_50);
    settle();
    EXPECT_EQ(item_50->bounds().y0, 53 * 20);
    EXPECT_EQ(child_count(), table->slot_count());
}

TEST_F(table_batch_test, three_rows_into_a_full_viewport_push_the_last_three_out) {
    struct {
        int32_t style;
        int departure_ms;
    } cases[] = {{table_control::slide_sideways, 100}, {table_control::expand_collapse, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        open_items(100);
        ASSERT_EQ(table->slot_count(), 6);
        table_row* pushed[3] = {table->row_control(3), table->row_control(4), table->row_control(5)};
        begin_batch();
        source->begin();
        // The style holds for one batch and is set while that batch is open; ending the batch puts
        // it back to slide_sideways.
        table->change_style = c.style;
        source->insert_rows_in_batch(2, 3, true, {500, 501, 502});
        source->end();
        EXPECT_EQ(table->change_style, table_control::slide_sideways);
        // The six slots plus the three pushed rows, which are still on their way out.
        EXPECT_EQ(child_count(), 9);
        const double seconds = c.departure_ms / 1000.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(remove_time(pushed[i], t0), seconds);
            // They slide down below the realised rows: 60 px, the room between the first of them
            // and the end of the slots.
            EXPECT_EQ(keys_of(pushed[i], "position.y", t0),
                      (keys{{0, 60 + 20 * i}, {seconds, 120 + 20 * i}}));
        }
        // Time passes in whole frames, rounded up. For 100 ms this runs 92 ms as 12 frames,
        // reaching 96 ms with the rows still there; the next frame reaches 104 ms and they go. For
        // 150 ms the two points are 144 and 152 ms.
        run_for(c.departure_ms - frame_ms);
        EXPECT_EQ(child_count(), 9);
        run_for(frame_ms);
        EXPECT_EQ(child_count(), 6);
        settle();
        for (int32_t r = 0; r < 6; ++r) {
            // Rows 0 and 1 keep their items, rows 2 to 4 show the new 500 to 502, and row 5 shows
            // item 2, the only old row below the insertion that still fits.
            const int64_t item = r < 2 ? r : r < 5 ? 498 + r : r - 3;
            EXPECT_EQ(shown_text(table->row_control(r)), "item " + std::to_string(item));
            EXPECT_EQ(table->row_control(r)->bounds().y0, r * 20);
            EXPECT_EQ(table->row_control(r)->bounds().x0, 0);
        }
    }
}

TEST_F(table_batch_test, removing_the_anchor_row_keeps_the_view_where_it_was) {
    open_items(1000);
    scroll_to(10 * 20 + 5);
    ASSERT_EQ(table->scroll_anchor_row(), 10);
    // Takes away row 9 above the view, the anchor row 10 and row 11. With the anchor gone there is
    // no row to follow, so the offset stays at 205 instead of being reduced for row 9. Items 9 to
    // 11 are missing, so row 10 now shows item 13.
    source->remove_rows(9, 3, true);
    EXPECT_TRUE(table->scroll_anchor_free());
    EXPECT_EQ(table->scroll_position().y, 205);
    layout();
    EXPECT_EQ(table->viewport().y0, 205);
    EXPECT_EQ(shown_text(table->row_control(10)), "item 13");
    settle();
    EXPECT_EQ(child_count(), table->slot_count());
}

TEST_F(table_batch_test, sideways_removal_slides_out_then_closes_the_gap) {
    open_items(100);
    table_row* removed = table->row_control(2);
    table_row* below = table->row_control(3);
    begin_batch();
    source->remove_rows(2, 1, true);
    EXPECT_EQ(keys_of(removed, "position.x", t0), (keys{{0, 0}, {0.1, 200}}));
    EXPECT_EQ(remove_time(removed, t0), 0.1);
    // The repeated 60 is a wait: the row below stands still for the first 100 ms while the removed
    // row slides out, then moves up 20 px in the second.
    EXPECT_EQ(keys_of(below, "position.y", t0), (keys{{0, 60}, {0.1, 60}, {0.2, 40}}));
    // The row coming into view at the bottom rises from below the realised rows.
    table_row* refill = table->row_control(5);
    ASSERT_NE(refill, nullptr);
    EXPECT_EQ(shown_text(refill), "item 6");
    EXPECT_EQ(keys_of(refill, "position.y", t0), (keys{{0, 120}, {0.1, 120}, {0.2, 100}}));

    run_for(48);
    // 48 ms of 100: smoothstep(0.48) of the way.
    EXPECT_NEAR(removed->bounds().x0, 200 * (0.48 * 0.48 * (3 - 2 * 0.48)), 1e-9);
    // 48 + 56 = 104 ms, so the removed row is gone and the closing phase is 4 ms in:
    // smoothstep(0.04) of 20 px, about 0.09 px.
    run_for(56);
    EXPECT_EQ(child_count(), 6);
    EXPECT_NEAR(below->bounds().y0, 60 - 20 * (0.04 * 0.04 * (3 - 2 * 0.04)), 1e-9);
    settle();
    EXPECT_EQ(below->bounds().y0, 40);
}

TEST_F(table_batch_test, sideways_insertion_opens_the_gap_then_slides_the_row_in) {
    open_items(100);
    table_row* item_2 = table->row_control(2);
    table_row* item_5 = table->row_control(5);
    begin_batch();
    source->insert_rows(2, 1, true, {400});
    table_row* added = table->row_control(2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(shown_text(added), "item 400");
    EXPECT_EQ(keys_of(added, "position.x", t0), (keys{{0, 200}, {0.1, 200}, {0.2, 0}}));
    // The new row is put at its final height at once and moves only sideways. It waits outside the
    // right edge, at x 200, until the rows below have made room.
    EXPECT_EQ(keys_of(added, "position.y", t0), keys{});
    EXPECT_EQ(added->bounds().x0, 200);
    EXPECT_EQ(added->bounds().y0, 40);
    EXPECT_EQ(keys_of(item_2, "position.y", t0), (keys{{0, 40}, {0.1, 60}}));
    EXPECT_EQ(keys_of(item_5, "position.y", t0), (keys{{0, 100}, {0.1, 120}}));
    // Item 5 would become row 6, beyond the last slot, so it leaves as soon as the gap is open.
    EXPECT_EQ(remove_time(item_5, t0), 0.1);
    settle();
    EXPECT_EQ(added->bounds().x0, 0);
    EXPECT_EQ(item_2->bounds().y0, 60);
    EXPECT_EQ(child_count(), 6);
}

TEST_F(table_batch_test, expand_and_collapse_keyframes) {
    open_items(100);
    table_row* row_1 = table->row_control(1);
    table_row* row_2 = table->row_control(2);
    table_row* row_4 = table->row_control(4);
    begin_batch();
    source->begin();
    table->change_style = table_control::expand_collapse;
    source->insert_rows_in_batch(2, 2, true, {900, 901});
    source->end();
    // The new rows come out from under row 1, as a block two rows high.
    table_row* new_0 = shown(900);
    table_row* new_1 = shown(901);
    ASSERT_NE(new_0, nullptr);
    // The block is 40 px high and ends at 40, so it starts 40 px higher: the first row goes from 0
    // to 40 and the second from 20 to 60.
    EXPECT_EQ(keys_of(new_0, "position.y", t0), (keys{{0, 0}, {0.15, 40}}));
    EXPECT_EQ(keys_of(new_1, "position.y", t0), (keys{{0, 20}, {0.15, 60}}));
    EXPECT_EQ(new_0->clip_parent(), row_1);
    EXPECT_EQ(new_1->clip_parent(), row_1);
    EXPECT_EQ(keys_of(row_2, "position.y", t0), (keys{{0, 40}, {0.15, 80}}));
    // Two new rows push out the last two of the six slots, rows 4 and 5.
    EXPECT_EQ(remove_time(row_4, t0), 0.15);
    settle();
    // Drawn whole again once it stopped sliding.
    EXPECT_FALSE(new_0->needs_own_paint_scope());
    EXPECT_EQ(new_0->clip_parent(), nullptr);
    EXPECT_EQ(child_count(), 6);

    // Collapsing them slides them back under row 1.
    begin_batch();
    source->begin();
    // Has to be set again, because the end of the expanding batch reset the style.
    table->change_style = table_control::expand_collapse;
    source->remove_rows_in_batch(2, 2, true);
    source->end();
    EXPECT_EQ(keys_of(new_0, "position.y", t0), (keys{{0, 40}, {0.15, 0}}));
    EXPECT_EQ(keys_of(new_1, "position.y", t0), (keys{{0, 60}, {0.15, 20}}));
    EXPECT_EQ(remove_time(new_0, t0), 0.15);
    EXPECT_EQ(new_0->clip_parent(), row_1);
    // There is no waiting key here: the rows below close the gap while the block slides away, all
    // within 150 ms, where a sideways removal needs two steps of 100 ms.
    EXPECT_EQ(keys_of(row_2, "position.y", t0), (keys{{0, 80}, {0.15, 40}}));
    settle();
    EXPECT_EQ(shown(900), nullptr);
    EXPECT_EQ(child_count(), 6);
    EXPECT_EQ(row_2->bounds().y0, 40);
}

TEST_F(table_batch_test, an_empty_batch_places_nothing) {
    open_items(100);
    scroll_to(33);
    // Drops the cells made by opening and scrolling, so a cell found later could only come from
    // the batches below.
    source->clear_records();
    const rect before = table->row_control(3)->bounds();
    source->begin();
    // Batches nest, so the inner end must not place anything. The two calls with a count of 0 also
    // open batches of their own and must leave the rows untouched.
    source->begin();
    source->end();
    source->end();
    source->insert_rows(5, 0);
    source->remove_rows(5, 0);
    EXPECT_TRUE(source->created_cells.empty());
    EXPECT_TRUE(window.animated.empty());
    EXPECT_EQ(table->row_control(3)->bounds(), before);
    EXPECT_EQ(table->change_depth(), 0);
}

TEST_F(table_batch_test, selection_changes_reach_the_handler_once_per_batch) {
    open_items(100);
    handler.selection_notices = 0;
    source->begin();
    source->select_row(1);
    source->select_row(2);
    source->deselect_row(1);
    EXPECT_EQ(handler.selection_notices, 0);
    source->end();
    EXPECT_EQ(handler.selection_notices, 1);
    EXPECT_FALSE(table->row_control(1)->selected());
    EXPECT_TRUE(table->row_control(2)->selected());
    // With no batch open, the change is passed on immediately as a second notice.
    source->select_row(3);
    EXPECT_EQ(handler.selection_notices, 2);
    EXPECT_TRUE(table->row_control(3)->selected());
}

TEST_F(table_batch_test, without_animation_every_change_is_placed_at_once) {
    for (int off = 0; off < 2; ++off) {
        SCOPED_TRACE(off);
        open_items(100);
        // The first pass switches animation off in the global setting, the second on the table
        // alone. The global one is turned back on after the first pass so that the second tests
        // the table's own switch.
        if (off == 0)
            ui_control_settings.animation_enabled = false;
        else
            table->animations_enabled = false;
        for (int32_t style : {table_control::slide_sideways, table_control::expand_collapse}) {
            source->begin();
            table->change_style = style;
            source->insert_rows_in_batch(2, 3, true, {700, 701, 702});
            // Indices refer to the rows as the earlier changes in the batch left them. In the
            // first round the insertion gives 0, 1, 700, 701, 702, 2 and removing row 0 then
            // leaves 1, 700, 701, 702, 2, 3.
            source->remove_rows_in_batch(0, 1, true);
            source->end();
            EXPECT_TRUE(window.animated.empty());
            EXPECT_EQ(child_count(), 6);
            for (int32_t r = 0; r < 6; ++r) {
                table_row* row = table->row_control(r);
                ASSERT_NE(row, nullptr);
                // The source is asked for the text because the second style starts from the rows
                // the first one left, and items 700 to 702 then occur twice.
                EXPECT_EQ(shown_text(row), source->row_text(r));
                EXPECT_EQ(row->bounds().y0, r * 20);
                EXPECT_EQ(row->bounds().x0, 0);
            }
        }
        ui_control_settings.animation_enabled = true;
    }
}

TEST_F(table_batch_test, rebuilt_rows_get_new_cells_in_place) {
    open_items(100);
    source->clear_records();
    // The old row is freed, so its address may come back for the new one: the row is told apart
    // by a class text that only the old one carries.
    static const char old_row_class[] = "old row";
    const char* const row_class = table->row_control(1)->class_text();
    table->row_control(1)->set_class(old_row_class);
    source->begin();
    source->change_rows_in_batch(1, 2, {800, 801});
    source->end();
    // EXPECT_EQ on two char pointers compares addresses, so this passes only if the row carries
    // the original class pointer again and not the marker.
    EXPECT_EQ(table->row_control(1)->class_text(), row_class);
    EXPECT_EQ(shown_text(table->row_control(1)), "item 800");
    EXPECT_EQ(shown_text(table->row_control(2)), "item 801");
    EXPECT_EQ(table->row_control(2)->bounds().y0, 40);
    // Only the two changed rows had cells made; their neighbours kept theirs.
    EXPECT_EQ(source->created_cells.size(), 2u);

    // A reload inside a batch waits for its end and makes every slot once.
    source->clear_records();
    source->begin();
    table->all_rows_changed();
    table->all_rows_changed();
    EXPECT_TRUE(source->created_cells.empty());
    source->end();
    EXPECT_EQ(source->created_cells.size(), 6u);
    EXPECT_EQ(child_count(), 6);
}

TEST_F(table_batch_test, widest_row_is_found_again_when_it_goes) {
    open(0, {200, 100}, [](fake_table_source& s) {
        s.set_row_count(100);
        s.cell_width = [](int32_t r) { return r == 3 ? 300.0 : 100.0 + r; };
    });
    EXPECT_EQ(table->widest_row(), 3);
    EXPECT_EQ(table->content_size().x, 302);
    // Widths depend on the index at the time a cell is made. The cell made for row 4 keeps its 104
    // px when it moves up to row 3; making it again there would bring back the 300 px.
    source->remove_rows(3, 1, false);
    layout();
    // The cells are made 100 + row px wide with 2 px of padding: row 5, made when it came into
    // view, is as wide as any row left.
    EXPECT_EQ(table->widest_row(), 5);
    EXPECT_EQ(table->content_size().x, 107);
}

TEST_F(table_batch_test, departing_and_removed_rows_keep_running_while_the_view_jumps) {
    open_items(1000);
    source->remove_rows(2, 1, true);
    // Makes sure the removal is still animating when the view jumps, or the test would prove
    // nothing.
    ASSERT_FALSE(window.animated.empty());
    // A jump far away: nothing is left behind once the animations end.
    scroll_to(500 * 20);
    settle();
    EXPECT_EQ(child_count(), table->slot_count());
    EXPECT_EQ(shown_text(table->row_control(500)), "item 501");
}

TEST_F(table_batch_test, an_expand_above_the_view_keeps_the_anchored_rows_in_the_next_frame) {
    open_items(1000);
    scroll_to(100 * 20 + 7);
    source->begin();
    table->change_style = table_control::expand_collapse;
    // Three rows of 20 px go in above the view, so the offset must grow from 2007 to 2067 to stay
    // 7 px into item 100.
    source->insert_rows_in_batch(10, 3, true, {5000, 5001, 5002});
    source->end();
    // The window's passes before it paints: the view already stands on the rows it is anchored to.
    layout();
    EXPECT_EQ(table->viewport().y0, 103 * 20 + 7);
    EXPECT_EQ(table->first_visible_row(), 103);
    EXPECT_EQ(shown_text(table->row_control(103)), "item 100");
    settle();
    EXPECT_EQ(table->viewport().y0, 103 * 20 + 7);
    EXPECT_EQ(shown_text(table->row_control(103)), "item 100");
    EXPECT_EQ(child_count(), table->slot_count());
}

TEST_F(table_batch_test, an_owner_told_of_the_selection_may_change_the_rows) {
    struct changing_handler : recording_table_handler {
        std::function<void()> act;
        // The action is emptied before it runs, so a further notice caused by its own insertion
        // does not insert again.
        void selection_changed() override {
            if (act)
                std::exchange(act, nullptr)();
        }
    };
    changing_handler h;
    open_items(100);
    table->set_handler(&h);
    h.act = [&] { source->insert_rows(2, 1, true, {600}); };
    source->begin();
    source->select_row(1);
    // The handler runs inside this call, so its insertion opens a new batch while the first one is
    // ending. The depth must still return to 0 and the slots must match the source.
    source->end();
    EXPECT_EQ(table->change_depth(), 0);
    settle();
    EXPECT_EQ(child_count(), table->slot_count());
    for (int32_t r = 0; r < table->slot_count(); ++r) {
        table_row* row = table->row_control(r);
        ASSERT_NE(row, nullptr) << r;
        EXPECT_EQ(shown_text(row), source->row_text(r));
        EXPECT_EQ(row->bounds().y0, r * 20);
    }
}

TEST_F(table_batch_test, an_owner_told_of_the_selection_may_let_the_table_go) {
    struct dropping_handler : recording_table_handler {
        std::function<void()> drop;
        void selection_changed() override { drop(); }
    };
    dropping_handler h;
    open_items(100);
    // Releases the window's root and the fixture's own references from inside the table's notice,
    // so the table can go away while its end_changes() is still running.
    h.drop = [&] {
        window.set_root_control(nullptr);
        area = nullptr;
        table = nullptr;
    };
    table->set_handler(&h);
    source->begin();
    source->select_row(1);
    source->end();
    // The source outlives the table, which must have unsubscribed; otherwise the next change would
    // call into a freed object.
    EXPECT_EQ(source->current_subscriber(), nullptr);
}

} // namespace
