/*
 * Runs a real table_control over a fake source, inside a scroll area on the fixture's fake window.
 * A test usually calls open(), which builds source, table and area anew and lays them out, then
 * changes the source, the scroll offset or a setting and checks what the table realised or
 * reported. The fixture's cells make a row 20 px high, so expected heights and offsets count in
 * 20s unless a test changes the padding. expect_rows_in_place() compares realised rows with the
 * source at their final positions, so row animations have to be settled before it is called.
 */
#include "ui/widgets/table/table_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/controls/registry/property_value.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/table/table_fixture.h"

namespace {

using table_control_test = table_fixture;

// Every realised row shows its own row at its own place, and the table has no other child.
void expect_rows_in_place(table_control& table, const fake_table_source& source) {
    int realised = 0;
    for (int32_t i = 0; i < table.slot_count(); ++i) {
        const int32_t r = table.first_slot_row() + i;
        table_row* row = table.row_control(r);
        // Slots may reach past the last row: a 100 px view at the very end has six slots for five
        // remaining rows. Such a slot must be empty, not hold a stale row.
        if (r >= const_cast<fake_table_source&>(source).row_count()) {
            EXPECT_EQ(row, nullptr) << "row " << r;
            continue;
        }
        // A failed assertion leaves this helper but not the calling test, so a caller that loops
        // has to look at HasFailure() itself.
        ASSERT_NE(row, nullptr) << "row " << r;
        ++realised;
        EXPECT_EQ(shown_text(row), source.row_text(r));
        EXPECT_EQ(row->bounds().y0, r * table.row_height()) << "row " << r;
        EXPECT_EQ(row->height(), table.row_height());
        EXPECT_EQ(row->parent(), &table);
    }
    int children = 0;
    for (control* c = table.first_child(); c; c = c->next_sibling())
        ++children;
    // A row that left its slot but stayed a child of the table shows up here as a surplus, which
    // the walk over the slots cannot notice.
    EXPECT_EQ(children, realised);
}

// Slots are the viewport height divided by the row height, rounded up, plus one for the row that a
// partly scrolled view cuts at both ends. For 101 px that is ceil(5.05) + 1 = 7, while 95 and 100
// px both give 5 + 1 = 6.
TEST_F(table_control_test, slot_count_is_the_viewport_in_rows_plus_one) {
    struct {
        double viewport_height;
        int32_t slots;
    } cases[] = {{95, 6}, {100, 6}, {101, 7}, {20, 2}, {19, 2}};
    for (const auto& c : cases) {
        open(1000, {200, c.viewport_height});
        EXPECT_EQ(table->row_height(), 20);
        EXPECT_EQ(table->slot_count(), c.slots) << c.viewport_height;
        expect_rows_in_place(*table, *source);
    }
}

TEST_F(table_control_test, zero_height_viewport_with_measured_rows_realises_one_slot) {
    open(1000, {200, 0});
    EXPECT_EQ(table->row_height(), 20);
    EXPECT_EQ(table->slot_count(), 1);
    expect_rows_in_place(*table, *source);
}

TEST_F(table_control_test, empty_source_has_no_rows_and_no_height) {
    open(0);
    // With no row to measure, the height stays 0, and the slot count stays at its minimum of one
    // instead of coming from a division by that height.
    EXPECT_EQ(table->row_height(), 0);
    EXPECT_EQ(table->slot_count(), 1);
    EXPECT_EQ(table->first_child(), nullptr);
    EXPECT_EQ(table->content_size().x, 0);
    EXPECT_EQ(table->content_size().y, 0);
    EXPECT_EQ(table->row_at_y(0), -1);
    table->scroll_to_row(0, 2, false);
    // The request cannot be met without rows, so the table keeps it as pending.
    EXPECT_EQ(table->pending_scroll_row(), 0);
}

TEST_F(table_control_test, first_rows_inserted_into_an_empty_table_measure_and_fill_the_view) {
    open(0);
    source->insert_rows(0, 50, false);
    layout();
    EXPECT_EQ(table->row_height(), 20);
    EXPECT_EQ(table->slot_count(), 6);
    EXPECT_EQ(table->content_size().y, 1000);
    expect_rows_in_place(*table, *source);
}

TEST_F(table_control_test, show_row_before_the_first_layout_scrolls_once_rows_fit) {
    // The parts are put together by hand because open() ends with a layout, and the request has to
    // arrive before the first one.
    source = new fake_table_source(1000);
    source->cell_size = {100, 18};
    table = new table_control(source, "table_control", "table_row");
    source->current_subscriber()->show_row(500, false, false);
    EXPECT_EQ(table->pending_scroll_row(), 500);
    area = new scroll_area_control(table.get(), table.get());
    area->show_bars = false;
    window.set_root_control(area.get());
    area->set_bounds({0, 0, 200, 100});
    layout();
    layout();
    EXPECT_EQ(table->pending_scroll_row(), -1);
    const rect& v = table->viewport();
    // Row 500 covers 10000 to 10020 px and must lie wholly inside the viewport. Where in the view
    // it ends up is left open.
    EXPECT_LE(v.y0, 500 * 20);
    EXPECT_GE(v.y1, 501 * 20);
    EXPECT_NE(table->row_control(500), nullptr);
    expect_rows_in_place(*table, *source);
}

TEST_F(table_control_test, rows_inserted_above_the_anchor_keep_the_same_rows_in_view) {
    std::vector<int64_t> items;
    for (int64_t i = 0; i < 1000; ++i)
        items.push_back(i);
    open(0, {200, 100}, [&](fake_table_source& s) { s.use_items(items); });
    // Seven pixels into row 100, so the test also sees whether the offset within the anchor row
    // survives the insertion.
    scroll_to(100 * 20 + 7);
    ASSERT_EQ(table->first_visible_row(), 100);
    EXPECT_EQ(table->scroll_anchor_row(), 100);

    source->insert_rows(10, 5, true, {5000, 5001, 5002, 5003, 5004});
    layout();
    // Five rows inserted at row 10 push item 100 from row 100 to row 105, and the scroll position
    // follows from 2007 to 2107. Without that shift the view would jump to other items.
    EXPECT_EQ(table->scroll_anchor_row(), 105);
    EXPECT_EQ(table->scroll_position().y, 105 * 20 + 7);
    EXPECT_EQ(table->first_visible_row(), 105);
    EXPECT_EQ(shown_text(table->row_control(105)), "item 100");
    settle();
    expect_rows_in_place(*table, *source);
}

TEST_F(table_control_test, scroll_position_is_anchored_to_a_row) {
    open(1000);
    table->set_scroll_position({3, 47});
    EXPECT_FALSE(table->scroll_anchor_free());
    // 47 px is two whole rows of 20 and 7 px more, so the anchor is row 2.
    EXPECT_EQ(table->scroll_anchor_row(), 2);
    EXPECT_EQ(table->scroll_position().x, 3);
    EXPECT_EQ(table->scroll_position().y, 47);
}

TEST_F(table_control_test, row_at_y_and_row_control) {
    open(10);
    EXPECT_EQ(table->row_at_y(0), 0);
    EXPECT_EQ(table->row_at_y(39.9), 1);
    EXPECT_EQ(table->row_at_y(199), 9);
    // Ten rows end at 200 px. The end itself belongs to no row, as the range of a row excludes its
    // lower edge.
    EXPECT_EQ(table->row_at_y(200), -1);
    EXPECT_NE(table->row_control(5), nullptr);
    // Row 6 exists in the source, but the six slots of a 100 px view hold rows 0 to 5, so it has
    // no control.
    EXPECT_EQ(table->row_control(6), nullptr);
    EXPECT_EQ(table->row_control(-1), nullptr);
}

TEST_F(table_control_test, scrolling_a_long_table_keeps_the_control_count) {
    open(100000, {200, 100});
    const int32_t slots = table->slot_count();
    const double end = 100000 * 20 - 100;
    int steps = 0;
    // Each step is 19953 px, far more than a view, so no row carries over from the last position.
    // The extra 13 px vary the offset within the top row: 13 px at the first step, 6 px at the
    // second. The loop makes 101 steps.
    for (double y = 0; y <= end; y += 20 * 997 + 13, ++steps) {
        scroll_to(y);
        EXPECT_EQ(table->slot_count(), slots);
        EXPECT_EQ(table->viewport().y0, y);
        EXPECT_EQ(table->first_visible_row(), int32_t(std::trunc(y / 20)));
        expect_rows_in_place(*table, *source);
        // Stops at the first bad offset, as later ones would bury it in repeated failures.
        if (HasFailure())
            FAIL() << "at offset " << y;
    }
    scroll_to(end);
    EXPECT_EQ(table->first_visible_row(), 99995);
    expect_rows_in_place(*table, *source);
    EXPECT_GT(steps, 90);
}

TEST_F(table_control_test, small_scroll_steps_reuse_the_realised_rows) {
    open(100000, {200, 100});
    // Forgets the cells made by open() for rows 0 to 5, so that the count below covers scrolling
    // alone.
    source->clear_records();
    for (int step = 1; step <= 300; ++step) {
        scroll_to(step * 3.5);
        expect_rows_in_place(*table, *source);
    }
    // Every row that came into view was made once.
    EXPECT_EQ(source->created_cells.size(), size_t(int(300 * 3.5 / 20)));
}

TEST_F(table_control_test, fill_viewport_width_makes_rows_as_wide_as_the_viewport) {
    for (bool fill : {false, true}) {
        open(100, {200, 100}, [](fake_table_source& s) { s.cell_size = {500, 18}; });
        table->fill_viewport_width = fill;
        // The flag is a plain field, so the widths are fitted again explicitly after it is set.
        table->fit_row_widths();
        layout();
        EXPECT_EQ(table->scrolls_horizontally(), !fill);
        ASSERT_NE(table->row_control(0), nullptr);
        EXPECT_EQ(table->row_control(0)->width(), fill ? 200 : table->width()) << fill;
        // The content size is the 500 px cell plus a pixel of padding on each side in both modes;
        // filling narrows the rows, not this measure.
        EXPECT_EQ(table->content_size().x, 502);
        if (!fill)
            EXPECT_EQ(table->width(), 502);
    }
}

TEST_F(table_control_test, a_wider_row_coming_into_view_widens_the_content) {
    open(1000, {200, 100},
         [](fake_table_source& s) { s.cell_width = [](int32_t r) { return r == 8 ? 900.0 : 100.0; }; });
    // Rows 0 to 5 are 102 px wide with padding, less than the view, so the table takes the view's
    // 200 px. Row 8 is not yet realised and cannot count.
    EXPECT_EQ(table->width(), 200);
    // The area grows: row 8 comes into view while the area lays itself out.
    area->set_bounds({0, 0, 200, 200});
    layout();
    EXPECT_EQ(table->widest_row(), 8);
    EXPECT_EQ(table->content_size().x, 902);
    EXPECT_EQ(area->content_size().x, 902);
    EXPECT_EQ(table->width(), 902);
    EXPECT_EQ(table->row_control(8)->width(), 902);
}

TEST_F(table_control_test, a_left_press_focuses_the_table_unless_focus_on_click_is_off) {
    for (bool focus_on_click : {true, false}) {
        open(10);
        table->focus_on_click = focus_on_click;
        EXPECT_FALSE(is_focused(*table));
        table->handle_event(mouse_button_event(nullptr, {5, 5}, 1, 1));
        EXPECT_EQ(is_focused(*table), focus_on_click);
        // The source sees the press exactly once in both cases, so taking focus does not swallow
        // the event.
        EXPECT_EQ(source->calls, std::vector<std::string>{"source_handle_event"});
    }
}

TEST_F(table_control_test, events_go_to_the_source_then_the_handler) {
    struct answering_handler : recording_table_handler {
        int events = 0;
        bool answer = false;
        bool handler_handle_event(const px_event_t&) override {
            ++events;
            return answer;
        }
    };
    answering_handler h;
    open(10);
    table->set_handler(&h);
    const px_event_t press = mouse_button_event(nullptr, {5, 5}, 1, 1);
    source->event_answer = true;
    EXPECT_TRUE(table->handle_event(press));
    // An event the source answers stops there. Otherwise the handler is asked, and its answer
    // becomes the table's.
    EXPECT_EQ(h.events, 0);
    source->event_answer = false;
    EXPECT_FALSE(table->handle_event(press));
    EXPECT_EQ(h.events, 1);
    h.answer = true;
    EXPECT_TRUE(table->handle_event(press));
}

TEST_F(table_control_test, owner_learns_the_visible_rows_when_they_change) {
    open(1000);
    // Drops whatever open() reported, so that the list holds notices from the scrolls below.
    handler.visible_rows.clear();
    scroll_to(5);
    EXPECT_TRUE(handler.visible_rows.empty());
    scroll_to(45);
    ASSERT_EQ(handler.visible_rows.size(), 1u);
    // The second number is the index of the last slot, 5 of six slots, and not a row: with row 2
    // on top the slots reach row 7.
    EXPECT_EQ(handler.visible_rows[0], std::make_pair(2, 5));
}

TEST_F(table_control_test, row_padding_property_scales_and_measures_again) {
    open(100);
    set_property(*table, "row_padding", to_property_value(rect{2, 3, 2, 5}));
    // 18 px of cell plus 3 above and 5 below. The new height is there before any layout, while the
    // slots are checked after one: ceil(100 / 26) + 1 = 5.
    EXPECT_EQ(table->row_height(), 26);
    layout();
    EXPECT_EQ(table->slot_count(), int32_t(std::ceil(100.0 / 26)) + 1);
    expect_rows_in_place(*table, *source);
    table_row* row = table->row_control(0);
    row->update_layout();
    EXPECT_EQ(row->cell()->bounds().x0, 2);
    EXPECT_EQ(row->cell()->bounds().y0, 3);
}

TEST_F(table_control_test, auto_rows_sets_the_minimum_height) {
    open(3);
    table->set_auto_rows(5);
    // The minimum is capped by the rows there are: asking for 5 with 3 rows gives 3 * 20 = 60,
    // asking for 2 gives 40.
    EXPECT_EQ(table->measure({200, 100}).minimum.y, 60);
    table->set_auto_rows(2);
    EXPECT_EQ(table->measure({200, 100}).minimum.y, 40);
}

TEST_F(table_control_test, dark_content_follows_a_dark_tint) {
    struct {
        uint32_t color;
        int32_t index;
        bool dark;
    } cases[] = {
        {0xFF202020, 0, true},   {0xFF202080, 0, false}, {0x00202020, 0, false},
        {0xFF202020, -1, false}, {0xFF7F7F7F, 1, true},
    };
    for (const auto& c : cases) {
        open(3);
        table->set_tint_index(c.index);
        table->set_tint_color(rgba8{c.color});
        EXPECT_EQ(table->dark_content(), c.dark) << std::hex << c.color;
        EXPECT_EQ(table->has_light_background(), !c.dark);
    }
}

TEST_F(table_control_test, background_colour_is_the_tint_when_it_has_alpha) {
    open(3);
    rgba8 color;
    EXPECT_TRUE(table->background_color(color));
    EXPECT_EQ(color, table->tint_color());
    table->set_tint_color(rgba8{0x00FFFFFF});
    EXPECT_FALSE(table->background_color(color));
}

TEST_F(table_control_test, a_row_without_a_cell_leaves_its_slot_empty) {
    // expect_rows_in_place() does not fit here, since it demands a control for every row below the
    // row count.
    open(10, {200, 100}, [](fake_table_source& s) { s.rows_without_cell = {2}; });
    EXPECT_EQ(table->row_control(2), nullptr);
    EXPECT_NE(table->row_control(3), nullptr);
}

TEST_F(table_control_test, rows_show_the_sources_selected_and_highlighted_looks) {
    // Row 1 has both looks and row 2 just one, which shows that highlighting does not imply
    // selection.
    open(10, {200, 100}, [](fake_table_source& s) {
        s.selected = {1};
        s.highlighted = {1, 2};
    });
    EXPECT_TRUE(table->row_control(1)->selected());
    EXPECT_TRUE(table->row_control(1)->highlighted());
    EXPECT_FALSE(table->row_control(2)->selected());
    EXPECT_FALSE(table->row_control(0)->highlighted());
    EXPECT_EQ(table->row_control(1)->attributes() & row_selected_attribute, row_selected_attribute);
}

TEST_F(table_control_test, destruction_unsubscribes) {
    open(10);
    EXPECT_EQ(source->current_subscriber(), table.get());
    // The window, the area and the fixture's pointer are let go in turn so that nothing keeps the
    // table alive. The source outlives it and can still be asked for its subscriber.
    window.set_root_control(nullptr);
    area = nullptr;
    table = nullptr;
    EXPECT_EQ(source->current_subscriber(), nullptr);
}

} // namespace
