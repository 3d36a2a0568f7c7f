// The wheel over a table on a headless window: the window hands the wheel to the scroll area, whose
// motion tells the table each frame's visible rectangle, and at every frame the table holds one row
// control per slot, each showing its own row at its own place, all the way down a long table and back.
#include "ui/widgets/table/table_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "render/support/text_font_support.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_table_source.h"
#include "ui/widgets/table/table_row.h"
#include "ui/window/support/window_test_support.h"

namespace {

constexpr int wheel_frame_ms = 8;

class table_wheel_scrolling_test : public window_test {
protected:
    // The rows' labels are painted: with the DejaVu faces only, as the other painting tests.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    // Without frame pacing the window lays out and paints as soon as something changed, and its
    // animations run on its 8 ms timer, which the manual clock drives.
    void SetUp() override {
        window_test::SetUp();
        px_headless_config config;
        config.composition = false;
        start(config);
        install_raster_renderer();
        set_animation_clock(&clock);
    }
    void TearDown() override {
        if (w)
            w->close();
        pump();
        set_animation_clock(nullptr);
        window_test::TearDown();
    }

    // A table of rows 20 px high (18 px cells and the one-pixel padding) in a scroll area that fills
    // a window of the size.
    void open_table(int32_t rows, vec2 size = {200, 100}) {
        source = new fake_table_source(rows);
        source->cell_size = {100, 18};
        table = new table_control(source, "table_control", "table_row");
        area = new scroll_area_control(table.get(), table.get());
        w = open(area.get(), size.x, size.y);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(table->row_height(), 20);
    }

    // Notches of the wheel over the middle of the window (positive: down).
    void wheel(double notches) {
        const rect client = area->bounds();
        px_headless_wheel(w->native_window(), {client.x1 / 2, client.y1 / 2}, 0, notches);
        pump();
    }

    // One tick of the window's animation timer; answers the problems the frame shows (empty when
    // none).
    std::string frame() {
        clock.advance(wheel_frame_ms);
        pump();
        return problems();
    }
    bool moving() const { return area->find_animation("scrolly") != nullptr; }
    // Frames until the motion stops, the first problem seen (empty when none).
    std::string settle() {
        std::string first;
        for (int ms = 0; ms < 5000 && moving(); ms += wheel_frame_ms) {
            const std::string seen = frame();
            if (first.empty())
                first = seen;
        }
        if (moving() && first.empty())
            first = "the motion does not stop";
        return first;
    }

    // What is wrong with the realised rows at the current offset, or empty.
    std::string problems() const {
        std::ostringstream out;
        const double h = table->row_height();
        const rect visible = area->visible_rect();
        const int32_t rows = source->row_count();
        if (table->viewport() != visible)
            out << "the table's viewport is not the area's visible rectangle; ";
        const int32_t first = std::max(0, int32_t(std::trunc(visible.y0 / h)));
        if (table->first_visible_row() != first)
            out << "first visible row " << table->first_visible_row() << " at y " << visible.y0 << "; ";
        const int32_t slots = int32_t(std::ceil((visible.y1 - visible.y0) / h)) + 1;
        if (table->slot_count() != slots || table->first_slot_row() != first)
            out << table->slot_count() << " slots from row " << table->first_slot_row() << "; ";
        int realised = 0;
        for (int32_t i = 0; i < table->slot_count(); ++i) {
            const int32_t r = table->first_slot_row() + i;
            const table_row* row = table->row_control(r);
            if (r >= rows) {
                if (row)
                    out << "row " << r << " past the end is realised; ";
                continue;
            }
            ++realised;
            if (!row) {
                out << "row " << r << " is not realised; ";
                continue;
            }
            if (shown(row) != source->row_text(r))
                out << "row " << r << " shows \"" << shown(row) << "\"; ";
            if (row->bounds().y0 != r * h || row->height() != h || row->parent() != table.get())
                out << "row " << r << " is at y " << row->bounds().y0 << "; ";
        }
        int children = 0;
        for (control* c = table->first_child(); c; c = c->next_sibling())
            ++children;
        if (children != realised)
            out << children << " children for " << realised << " realised rows; ";
        return out.str();
    }
    static std::string shown(const table_row* row) {
        auto* label = row->cell() ? static_cast<label_control*>(row->cell()) : nullptr;
        return label ? label->text() : std::string();
    }
    double offset() const { return area->scroll_offset(true).y; }

    window_impl* w = nullptr;
    SP<fake_table_source> source;
    SP<table_control> table;
    SP<scroll_area_control> area;
};

TEST_F(table_wheel_scrolling_test, each_notch_scrolls_three_rows_and_every_frame_shows_its_own_rows) {
    open_table(1000);
    // A notch is three lines, and a line is a row.
    EXPECT_EQ(problems(), "");
    struct step {
        double notches;
        int32_t first_row;
    };
    const step steps[] = {{1, 3}, {1, 6}, {2, 12}, {-1, 9}, {-3, 0}};
    for (const step& s : steps) {
        wheel(s.notches);
        EXPECT_TRUE(moving()) << s.notches;
        EXPECT_EQ(settle(), "") << "towards row " << s.first_row;
        EXPECT_EQ(offset(), s.first_row * 20.0);
        EXPECT_EQ(table->first_visible_row(), s.first_row);
        EXPECT_EQ(problems(), "");
    }
}

TEST_F(table_wheel_scrolling_test, the_wheel_rides_a_100000_row_table_to_the_bottom_and_back) {
    open_table(100000);
    const int32_t slots = table->slot_count();
    const double end = 100000 * 20 - (area->visible_rect().y1 - area->visible_rect().y0);
    // A fast spin: 1,000 notches an event, each ridden out frame by frame.
    int events = 0;
    std::string first;
    while (offset() < end && events < 100) {
        wheel(1000);
        ++events;
        const std::string seen = settle();
        if (first.empty() && !seen.empty())
            first = "at offset " + std::to_string(offset()) + ": " + seen;
        EXPECT_EQ(table->slot_count(), slots);
    }
    EXPECT_EQ(first, "");
    EXPECT_EQ(offset(), end);
    EXPECT_EQ(table->first_visible_row(), 99995);
    ASSERT_NE(table->row_control(99999), nullptr);
    EXPECT_EQ(table->row_control(99999)->bounds().y1, 100000 * 20);
    EXPECT_EQ(problems(), "");

    // Past the end the table stays where it is.
    wheel(1);
    EXPECT_EQ(settle(), "");
    EXPECT_EQ(offset(), end);

    events = 0;
    while (offset() > 0 && events < 100) {
        wheel(-1000);
        ++events;
        const std::string seen = settle();
        if (first.empty() && !seen.empty())
            first = "at offset " + std::to_string(offset()) + ": " + seen;
    }
    EXPECT_EQ(first, "");
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(table->first_visible_row(), 0);
    EXPECT_EQ(table->slot_count(), slots);
    EXPECT_EQ(problems(), "");
}

// Rows realised by the motion may be wider than any before, the last of them at its final step; the
// area must learn the wider content, or the rest of such a row can never be scrolled into view.
TEST_F(table_wheel_scrolling_test, rows_ever_wider_down_the_table_widen_what_the_area_scrolls) {
    source = new fake_table_source(1000);
    source->cell_size = {100, 18};
    source->cell_width = [](int32_t r) { return 100.0 + 2 * r; };
    table = new table_control(source, "table_control", "table_row");
    area = new scroll_area_control(table.get(), table.get());
    w = open(area.get(), 200, 100);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 10; ++i) {
        wheel(10);
        EXPECT_EQ(settle(), "");
    }
    EXPECT_EQ(table->first_visible_row(), 300);
    // Rows 300 .. 305 are realised; row 305's cell is 710 wide.
    EXPECT_EQ(table->widest_row_width(), 712);
    EXPECT_EQ(area->content_size().x, 712);
    EXPECT_TRUE(area->horizontal_bar_shown());
}

} // namespace
