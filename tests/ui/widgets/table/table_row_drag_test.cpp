// Pressing and dragging table rows on a headless window, through the window's drag tracking: clicks,
// the drag threshold, re-slotting while dragging, drops, Escape and scrolling along.
#include "ui/widgets/table/table_row_drag_handler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "render/support/text_font_support.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_table_source.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"
#include "ui/window/support/window_test_support.h"

namespace {

constexpr double row = 22; // 20 px cells with a pixel of padding above and below
constexpr double column = 50;
constexpr int frame_ms = 8;

// Counts how often the table asks for a row's payload.
class counting_table_source : public fake_table_source {
public:
    int32_t payload_requests = 0;
    SP<ref_counted> drag_payload(int32_t r) override {
        ++payload_requests;
        return fake_table_source::drag_payload(r);
    }
};

class table_row_drag_test : public window_test {
protected:
    // The row labels paint with the DejaVu faces, as the widget tests do.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
    }
    void TearDown() override {
        if (w)
            w->close();
        pump();
        set_animation_clock(nullptr);
        window_test::TearDown();
    }

    // Rows showing items 0 .. rows - 1 in a window of visible_rows rows.
    void open_table(int32_t rows, int32_t visible_rows = 5) {
        source = new counting_table_source;
        std::vector<int64_t> items;
        for (int64_t i = 0; i < rows; ++i)
            items.push_back(i);
        source->use_items(items);
        source->draggable = true;
        table = new table_control(source, "table_control", "table_row");
        area = new scroll_area_control(table.get(), table.get());
        area->show_bars = false;
        w = open(area.get(), 200, visible_rows * row);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        ASSERT_EQ(table->row_height(), row);
    }

    static vec2 middle_of(int32_t r) { return {column, r * row + row / 2}; }
    void press(vec2 p) {
        px_headless_button(native, px_button_left, true, p);
        pump();
    }
    void release(vec2 p) {
        px_headless_button(native, px_button_left, false, p);
        pump();
    }
    void move(vec2 p) {
        px_headless_motion(native, p);
        pump();
    }
    void escape(bool down) {
        px_headless_key(native, px_key_escape, down, 0);
        pump();
    }
    // Runs the window's display frames for ms milliseconds of the manual clock.
    void run_for(int ms) {
        for (int t = 0; t < ms; t += frame_ms) {
            clock.advance(frame_ms);
            px_headless_frame(animation_time());
            pump();
        }
    }
    // What the table asked of the source, without the events it offered it on the way.
    std::vector<std::string> source_calls() const {
        std::vector<std::string> out;
        for (const std::string& c : source->calls)
            if (c != "source_handle_event")
                out.push_back(c);
        return out;
    }

    // Items of the realised rows from their texts, ordered by their tops: what the user sees.
    std::vector<std::string> shown_top_down() const {
        std::vector<std::pair<double, std::string>> rows;
        for (control* c = table->first_child(); c; c = c->next_sibling()) {
            auto* r = static_cast<table_row*>(c);
            rows.emplace_back(r->bounds().y0, static_cast<label_control*>(r->cell())->text());
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> texts;
        for (const auto& r : rows)
            texts.push_back(r.second);
        return texts;
    }
    // Every realised row sits at its own place and shows its own item.
    void expect_rows_in_place() const {
        for (int32_t i = 0; i < table->slot_count(); ++i) {
            const int32_t r = table->first_slot_row() + i;
            table_row* control = table->row_control(r);
            if (r >= source->row_count()) {
                EXPECT_EQ(control, nullptr);
                continue;
            }
            ASSERT_NE(control, nullptr) << "row " << r;
            EXPECT_EQ(control->bounds().y0, r * row) << "row " << r;
            EXPECT_EQ(static_cast<label_control*>(control->cell())->text(), source->row_text(r));
        }
    }
    // Every realised row stands where it does with the dragged row at the drop target.
    void expect_rows_around_the_drag() const {
        const int32_t from = table->drag_row();
        const int32_t to = table->drag_target();
        ASSERT_GE(from, 0);
        EXPECT_EQ(table->row_control(from), nullptr);
        for (int32_t i = 0; i < table->slot_count(); ++i) {
            const int32_t r = table->first_slot_row() + i;
            double expected = r * row;
            if (r > from && r <= to)
                expected -= row;
            else if (r >= to && r < from)
                expected += row;
            if (table_row* control = table->row_control(r)) {
                EXPECT_EQ(control->bounds().y0, expected) << "row " << r;
            }
        }
    }
    double top_of(int32_t r) const { return table->row_control(r)->bounds().y0; }

    SP<counting_table_source> source;
    SP<table_control> table;
    SP<scroll_area_control> area;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

using calls = std::vector<std::string>;

TEST_F(table_row_drag_test, a_still_click_offers_the_press_and_the_release) {
    open_table(10);
    press(middle_of(2));
    EXPECT_TRUE(w->is_dragging());
    release(middle_of(2));
    EXPECT_EQ(source_calls(), (calls{"row_clicked 2 press", "row_clicked 2 release"}));
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(table_row_drag_test, a_release_over_another_row_clicks_nothing) {
    open_table(10);
    source->draggable = false;
    press(middle_of(2));
    move(middle_of(4));
    release(middle_of(4));
    EXPECT_EQ(source_calls(), (calls{"row_clicked 2 press"}));
}

TEST_F(table_row_drag_test, a_handled_press_starts_no_tracking) {
    open_table(10);
    source->click_answer = true;
    press(middle_of(2));
    EXPECT_FALSE(w->is_dragging());
}

// A press the source takes never reaches the table; row_click_focus still focuses it.
TEST_F(table_row_drag_test, a_handled_press_focuses_the_table_only_with_row_click_focus) {
    for (bool row_click_focus : {false, true}) {
        SCOPED_TRACE(row_click_focus ? "row_click_focus" : "plain");
        open_table(10);
        px_headless_focus(native, true);
        pump();
        source->click_answer = true;
        table->row_click_focus = row_click_focus;
        press(middle_of(2));
        EXPECT_EQ(is_focused(*table), row_click_focus);
        release(middle_of(2));
        w->close();
        w = nullptr;
        pump();
    }
}

TEST_F(table_row_drag_test, two_pixels_start_nothing_and_three_start_a_drag) {
    open_table(10);
    const vec2 start = middle_of(2);
    press(start);
    move({start.x, start.y + 2});
    EXPECT_EQ(table->drag_row(), -1);
    // Diagonally just short of the threshold.
    move({start.x + 2.1, start.y + 2.1});
    EXPECT_EQ(table->drag_row(), -1);
    move({start.x, start.y + 3});
    EXPECT_EQ(table->drag_row(), 2);
    EXPECT_EQ(table->row_control(2), nullptr);
    ASSERT_NE(table->drag_control(), nullptr);
    EXPECT_EQ(table->drag_control()->bounds().y0, 2 * row + 3);
    release({start.x, start.y + 3});
    EXPECT_EQ(table->drag_row(), -1);
}

TEST_F(table_row_drag_test, a_row_without_payload_is_not_dragged) {
    open_table(10);
    source->draggable = false;
    press(middle_of(2));
    move({column, 2 * row + 20});
    move({column, 2 * row + 30});
    move({column, 2 * row + 40});
    EXPECT_EQ(table->drag_row(), -1);
    EXPECT_NE(table->row_control(2), nullptr);
    // Once per press: the moves after the refusal ask nothing more.
    EXPECT_EQ(source->payload_requests, 1);
    release({column, 2 * row + 20});
    EXPECT_EQ(source_calls(), (calls{"row_clicked 2 press", "row_clicked 2 release"}));
}

TEST_F(table_row_drag_test, a_drop_where_it_started_cancels) {
    open_table(10);
    press(middle_of(2));
    move({column, 2 * row + 16});
    EXPECT_EQ(table->drag_target(), 2);
    release({column, 2 * row + 16});
    EXPECT_EQ(source_calls(), (calls{"row_clicked 2 press", "row_drag_cancelled"}));
    run_for(200);
    expect_rows_in_place();
}

TEST_F(table_row_drag_test, rows_slide_aside_while_dragging) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    EXPECT_EQ(table->drag_target(), 3);
    run_for(200);
    // Rows 2 and 3 moved up to make room at row 3; the others kept their places.
    EXPECT_EQ(top_of(0), 0);
    EXPECT_EQ(top_of(2), 1 * row);
    EXPECT_EQ(top_of(3), 2 * row);
    EXPECT_EQ(top_of(4), 4 * row);
    EXPECT_EQ(shown_top_down(), (calls{"item 0", "item 2", "item 3", "item 1", "item 4", "item 5"}));

    // Back above where it came from: rows 0 makes room below it.
    move(middle_of(0));
    EXPECT_EQ(table->drag_target(), 0);
    run_for(200);
    EXPECT_EQ(top_of(0), 1 * row);
    EXPECT_EQ(top_of(2), 2 * row);
    EXPECT_EQ(top_of(3), 3 * row);
    EXPECT_EQ(shown_top_down(), (calls{"item 1", "item 0", "item 2", "item 3", "item 4", "item 5"}));
    release(middle_of(0));
}

TEST_F(table_row_drag_test, a_drop_elsewhere_moves_the_row_there) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    run_for(200);
    // Let go 6 px above the place it will take.
    move({column, 3 * row + 5});
    release({column, 3 * row + 5});
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "remove_row 1", "insert_row 3", "row_moved"}));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{0, 2, 3, 1, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(w->is_dragging());
    // The dropped row slides from where it was let go into its place.
    EXPECT_EQ(top_of(3), 3 * row - 6);
    run_for(200);
    expect_rows_in_place();
    EXPECT_EQ(shown_top_down(), (calls{"item 0", "item 2", "item 3", "item 1", "item 4", "item 5"}));
}

TEST_F(table_row_drag_test, a_drop_past_the_end_lands_on_the_last_row) {
    open_table(4, 8);
    press(middle_of(1));
    move({column, 7 * row});
    EXPECT_EQ(table->drag_target(), 3);
    release({column, 7 * row});
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "remove_row 1", "insert_row 3", "row_moved"}));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{0, 2, 3, 1}));
    run_for(200);
    expect_rows_in_place();
}

TEST_F(table_row_drag_test, the_drop_index_of_the_source_decides_the_target) {
    open_table(10);
    // Only even places take the row.
    source->drop_rule = [](int32_t index) { return index % 2 == 0 ? index : -1; };
    press(middle_of(1));
    move(middle_of(2));
    EXPECT_EQ(table->drag_target(), 2);
    move(middle_of(3));
    EXPECT_EQ(table->drag_target(), 2);
    release(middle_of(3));
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "remove_row 1", "insert_row 2", "row_moved"}));
}

TEST_F(table_row_drag_test, escape_puts_the_row_back) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    run_for(200);
    // The press of Escape is taken and the drag goes on; its release ends it.
    escape(true);
    EXPECT_EQ(table->drag_row(), 1);
    EXPECT_TRUE(w->is_dragging());
    escape(false);
    EXPECT_FALSE(w->is_dragging());
    EXPECT_EQ(table->drag_row(), -1);
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
    run_for(200);
    expect_rows_in_place();
    EXPECT_EQ(shown_top_down(), (calls{"item 0", "item 1", "item 2", "item 3", "item 4", "item 5"}));
    // The release after it is an ordinary release again.
    release(middle_of(3));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The source changes its rows while one is dragged: the drop still moves the dragged item, to the
// place it was dropped at among its neighbours.
TEST_F(table_row_drag_test, rows_inserted_and_removed_mid_drag_keep_the_dragged_row) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    run_for(200);
    ASSERT_EQ(table->drag_target(), 3);
    source->insert_rows(0, 2, false, {100, 101});
    EXPECT_EQ(table->drag_row(), 3);
    EXPECT_EQ(table->drag_target(), 5);
    source->remove_rows(7, 1, false);
    EXPECT_EQ(table->drag_row(), 3);
    EXPECT_EQ(table->drag_target(), 5);
    // Rows above the dragged one go: both move up.
    source->remove_rows(0, 1, false);
    EXPECT_EQ(table->drag_row(), 2);
    EXPECT_EQ(table->drag_target(), 4);
    EXPECT_EQ(source->items(), (std::vector<int64_t>{101, 0, 1, 2, 3, 4, 6, 7, 8, 9}));
    // The next ticks aim the drop at the row under the pointer again.
    run_for(200);
    expect_rows_around_the_drag();
    const int32_t to = table->drag_target();
    source->clear_records();
    release(middle_of(3));
    EXPECT_EQ(source_calls(), (calls{"remove_row 2", "insert_row " + std::to_string(to), "row_moved"}));
    std::vector<int64_t> expected{101, 0, 2, 3, 4, 6, 7, 8, 9};
    expected.insert(expected.begin() + to, 1);
    EXPECT_EQ(source->items(), expected);
    run_for(200);
    expect_rows_in_place();
}

// A batch that re-places the rows while the drop target stays keeps the room made for the row.
TEST_F(table_row_drag_test, a_batch_mid_drag_keeps_the_rows_around_the_drag) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    run_for(200);
    ASSERT_EQ(table->drag_target(), 3);
    source->insert_rows(4, 1, true, {100});
    run_for(200);
    EXPECT_EQ(table->drag_target(), 3);
    expect_rows_around_the_drag();
    source->remove_rows(4, 1, false);
    run_for(200);
    expect_rows_around_the_drag();
    release(middle_of(3));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{0, 2, 3, 1, 4, 5, 6, 7, 8, 9}));
}

TEST_F(table_row_drag_test, removing_the_dragged_row_mid_drag_cancels_the_drag) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    run_for(200);
    source->remove_rows(0, 2, false);
    EXPECT_EQ(table->drag_row(), -1);
    EXPECT_EQ(table->drag_control(), nullptr);
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
    move(middle_of(4));
    release(middle_of(4));
    EXPECT_FALSE(w->is_dragging());
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    run_for(200);
    expect_rows_in_place();
}

TEST_F(table_row_drag_test, closing_the_window_mid_drag_puts_the_row_back) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    ASSERT_EQ(table->drag_row(), 1);
    w->close();
    w = nullptr;
    pump();
    EXPECT_EQ(table->drag_row(), -1);
    EXPECT_EQ(table->drag_control(), nullptr);
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
    EXPECT_EQ(source->items(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The tracker keeps the table alive: a table taken out of the window and let go by its owners while
// its row is dragged is freed only once the drag has ended.
TEST_F(table_row_drag_test, a_table_taken_out_of_the_window_mid_drag_ends_the_drag) {
    open_table(10);
    press(middle_of(1));
    move(middle_of(3));
    ASSERT_EQ(table->drag_row(), 1);
    w->set_root_control(nullptr);
    const SP<fake_table_source> kept = source;
    table = nullptr;
    area = nullptr;
    // Ticks go on while the table is out of the window and its scroll area is gone.
    run_for(100);
    EXPECT_TRUE(w->is_dragging());
    move(middle_of(4));
    EXPECT_FALSE(w->is_dragging());
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
    release(middle_of(4));
    EXPECT_EQ(source_calls(), (calls{"row_clicked 1 press", "row_drag_cancelled"}));
}

TEST_F(table_row_drag_test, a_resting_pointer_at_the_edge_keeps_scrolling) {
    open_table(100);
    press(middle_of(1));
    move({column, 5 * row - 2});
    const int32_t target = table->drag_target();
    run_for(1000);
    EXPECT_GT(area->scroll_offset(true).y, 0);
    EXPECT_GT(table->drag_target(), target);
    // The dragged row stays under the pointer as the table moves.
    const double pointer_in_table = 5 * row - 2 + area->scroll_offset(true).y;
    EXPECT_NEAR(table->drag_control()->bounds().y0, pointer_in_table - row / 2, 1e-9);

    // Rows realised on the way are placed as if the dragged row already stood at the target.
    move({column, 2 * row + row / 2});
    run_for(300);
    const int32_t from = table->drag_row();
    const int32_t to = table->drag_target();
    ASSERT_GT(to, from);
    for (int32_t i = 0; i < table->slot_count(); ++i) {
        const int32_t r = table->first_slot_row() + i;
        const double expected = r > from && r <= to ? (r - 1) * row : r * row;
        if (table_row* control = table->row_control(r)) {
            EXPECT_EQ(control->bounds().y0, expected) << "row " << r;
        }
    }
    EXPECT_EQ(table->row_control(from), nullptr);

    release({column, 2 * row + row / 2});
    const std::vector<std::string> asked = source_calls();
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[1], "remove_row 1");
    EXPECT_EQ(source->items()[size_t(std::stoi(asked[2].substr(11)))], 1);
}

} // namespace
