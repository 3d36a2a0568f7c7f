/*
 * Exercises a single table row: how it measures and lays out its cell, which points hit it, how
 * much of it is drawn while it slides under a neighbour, and what it reports on hover. Measuring
 * and layout use rows made with create_row around a cell of chosen sizes, while the other tests
 * take rows the table already shows through row_control. The table comes from the fixture, so each
 * test calls open before touching it. Bounds and the clip bottom are in table coordinates, but hit
 * points and recorded clips are local to the row.
 */
#include "ui/widgets/table/table_row.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/support/recording_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/widgets/table/table_fixture.h"

namespace {

using table_row_test = table_fixture;

TEST_F(table_row_test, measures_as_its_cell_plus_the_padding) {
    open(10);
    table->set_row_padding({2, 3, 4, 5});
    SP<sized_control> cell = sized({10, 8}, {50, 12});
    SP<table_row> row = table->create_row(0, cell.get());
    measure_result m = row->measure({200, 100});
    // The padding is left 2, top 3, right 4, bottom 5, so 50 + 2 + 4 = 56 wide and 12 + 3 + 5 = 20
    // high. The minimum is the cell's own, without padding.
    EXPECT_EQ(m.preferred, (vec2{56, 20}));
    EXPECT_EQ(m.minimum, (vec2{10, 8}));

    // A preferred size of 0 stands for the cell's current size.
    cell->sizes.preferred = {0, 0};
    // Both axes fall back to these bounds: 30 + 6 = 36 and 9 + 8 = 17.
    cell->set_bounds({0, 0, 30, 9});
    EXPECT_EQ(row->measure({200, 100}).preferred, (vec2{36, 17}));

    // Without a cell the padding isn't counted either, so the row measures as nothing.
    SP<table_row> empty = table->create_row(0, nullptr);
    EXPECT_EQ(empty->measure({200, 100}).preferred, (vec2{0, 0}));
}

TEST_F(table_row_test, lays_its_cell_out_inside_the_padding) {
    for (bool fill : {false, true}) {
        open(10);
        table->set_row_padding({2, 3, 4, 5});
        table->fill_viewport_width = fill;
        SP<sized_control> cell = sized({0, 0}, {50, 12});
        cell->set_bounds({0, 0, 50, 12});
        SP<table_row> row = table->create_row(0, cell.get());
        row->set_bounds({0, 0, 200, 20});
        row->update_layout();
        // Filling stretches the cell to 200 - 4 = 196; otherwise it keeps its 50 px and ends at 2
        // + 50 = 52.
        EXPECT_EQ(cell->bounds(), fill ? (rect{2, 3, 196, 15}) : (rect{2, 3, 52, 15}));
    }
}

TEST_F(table_row_test, the_cell_covers_the_whole_row_for_pointer_hits) {
    open(10);
    table_row* row = table->row_control(1);
    control_list hits;
    row->controls_at_point({190, 19}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].get(), row->cell());
}

TEST_F(table_row_test, nothing_above_the_clip_bottom_is_hit) {
    open(10);
    table_row* row = table->row_control(2);
    // Row 2 starts at 40, so a clip bottom of 50 hides its top 10 px: local y 5 misses and 15
    // hits.
    row->set_clip_bottom(50);
    vec2 above{5, 5};
    vec2 below{5, 15};
    EXPECT_FALSE(row->hit_test(above));
    EXPECT_TRUE(row->hit_test(below));
    // Setting a clip parent resets the fixed clip bottom. Row 1 ends at 40, just where row 2
    // begins, so nothing is hidden any more.
    row->set_clip_parent(table->row_control(1));
    EXPECT_EQ(row->clip_bottom(), 0);
    EXPECT_TRUE(row->hit_test(above));
}

TEST_F(table_row_test, a_row_sliding_under_its_neighbour_draws_only_below_it) {
    open(10);
    table_row* above = table->row_control(1);
    table_row* row = table->row_control(2);
    // Moves row 2 up over the lower half of row 1, which spans 20 to 40.
    row->set_bounds({0, 30, 200, 50});
    row->set_clip_parent(above);
    auto slide = std::make_unique<position_animation>(*row, 1);
    slide->add_key(animation_time(), 30);
    slide->add_key(animation_time() + 1, 40);
    row->add_animation(std::move(slide));
    EXPECT_TRUE(row->needs_own_paint_scope());

    test_support::recording_render_context context;
    row->draw(context, row->local_rect());
    const auto clips = context.calls_of("clip_rect");
    ASSERT_EQ(clips.size(), 1u);
    // Row 1 ends at 40: the top 10 px of the row stay hidden.
    EXPECT_EQ(clips[0].clip.y0, 10);
    EXPECT_EQ(clips[0].clip.y1, 20);

    // Once it stops sliding the clip is dropped.
    row->cancel_animation("position.y");
    EXPECT_FALSE(row->needs_own_paint_scope());
    EXPECT_EQ(row->clip_parent(), nullptr);
    context.clear();
    row->draw(context, row->local_rect());
    EXPECT_TRUE(context.calls_of("clip_rect").empty());
}

TEST_F(table_row_test, hover_tells_the_owner_which_row) {
    open(10);
    table->row_control(3)->mouse_enter();
    table->row_control(3)->mouse_exit();
    EXPECT_EQ(handler.hovered, (std::vector<int32_t>{3, -1}));
}

TEST_F(table_row_test, set_cell_replaces_the_only_child) {
    open(10);
    table_row* row = table->row_control(0);
    // This reference keeps the old cell alive after the row lets go of it, so its parent can still
    // be read below.
    SP<control> old_cell = row->cell();
    SP<sized_control> cell = sized({0, 0}, {10, 10});
    row->set_cell(cell.get());
    EXPECT_EQ(old_cell->parent(), nullptr);
    EXPECT_EQ(row->first_child(), cell.get());
    EXPECT_EQ(row->last_child(), cell.get());
    EXPECT_TRUE(row->layout_dirty());
}

TEST_F(table_row_test, class_records) {
    open(1);
    EXPECT_STREQ(table->row_control(0)->class_name(), "table_row");
    EXPECT_EQ(table->row_control(0)->get_class_record().parent(), &themed_control::class_record());
    EXPECT_EQ(table->get_class_record().parent(), &themed_control::class_record());
    EXPECT_STREQ(table->class_name(), "table_control");
}

} // namespace
