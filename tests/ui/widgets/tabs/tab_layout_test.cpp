// A tab's inner layout: squeezed margins, the close button that gives way to the cell, and the
// button on either side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/widgets/tabs/tab_layout.h"

namespace {

tab_layout_input tab(double width, double preferred_width, double cell_width, double button_width,
                     close_button_side side = close_button_side::right) {
    tab_layout_input in;
    in.width = width;
    in.height = 30;
    in.preferred_width = preferred_width;
    in.left = 10;
    in.top = 4;
    in.right = 10;
    in.bottom = 4;
    in.cell_preferred = vec2{cell_width, 14};
    in.close_button_width = button_width;
    in.max_margin_trim = 8;
    in.side = side;
    return in;
}

TEST(tab_layout, places_cell_and_close_button) {
    struct layout_case {
        std::string name;
        tab_layout_input in;
        bool shown;
        double button_x;
        rect cell;
    };
    const std::vector<layout_case> cases = {
        // Roomy: the button at the right margin, the cell up to the gap before it.
        {"roomy_right", tab(120, 100, 60, 16), true, 94, rect{10, 8, 88, 22}},
        {"roomy_left", tab(120, 100, 60, 16, close_button_side::left), true, 10, rect{32, 8, 110, 22}},
        // 60 wide, 100 wanted: each margin gives up its full trim of 8, and the cell, short of room,
        // reaches 5 under the button.
        {"squeezed_trims_margins", tab(60, 100, 60, 16), true, 42, rect{2, 8, 41, 22}},
        // Inner width exactly 12 + 16 + 6 keeps the button; one unit less drops it.
        {"button_fits_exactly", tab(54, 0, 40, 16), true, 28, rect{10, 8, 27, 22}},
        {"button_one_short", tab(53, 0, 40, 16), false, 54, rect{10, 8, 45, 22}},
        {"no_button", tab(120, 100, 60, 0), false, 121, rect{10, 8, 110, 22}},
        // A fractional trim: the left margin loses the rounded-up amount, the right the exact one.
        {"half_trim", tab(97, 100, 60, 16), true, 72.5, rect{8, 8, 72, 22}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        const tab_layout_result out = lay_out_tab(c.in);
        EXPECT_EQ(out.close_button_shown, c.shown);
        EXPECT_DOUBLE_EQ(out.close_button_origin.x, c.button_x);
        EXPECT_DOUBLE_EQ(out.cell.x0, c.cell.x0);
        EXPECT_DOUBLE_EQ(out.cell.x1, c.cell.x1);
        EXPECT_DOUBLE_EQ(out.cell.y0, c.cell.y0);
        EXPECT_DOUBLE_EQ(out.cell.y1, c.cell.y1);
    }
}

TEST(tab_layout, preferred_width_leaves_room_for_the_button) {
    EXPECT_DOUBLE_EQ(tab_preferred_width(60, 10, 10, 16), 102);
    EXPECT_DOUBLE_EQ(tab_preferred_width(60, 10, 10, 0), 80);
}

} // namespace
