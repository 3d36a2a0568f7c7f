// Choosing a popup's side: the table of anchors, bounds and sizes, and the layers popups take.
#include "text/view/popup/popup_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the plain geometry behind popup placement, with no window or text involved. The first
// table runs the whole choice, from the preferred sides to the clamped and trimmed rectangle; the
// second checks the corner each of the eight sides gives; the last checks the shared layer
// counter.
TEST(popup_placement, sides_clamping_and_trimming) {
    struct row {
        const char* what;
        rect anchor;
        vec2 size;
        std::vector<int32_t> sides;
        int32_t side;
        rect shown; // origin and far corner
    };
    const rect bounds{0, 0, 400, 300};
    // In the trimmed row, side 1 starts at (390, 296). The width of 100 moves it left to 300, and
    // of its 50 rows just the 4 between the anchor's bottom and 300 remain. In the tie, both sides
    // fit whole, so the first listed wins.
    const row rows[] = {
        {"fits below", {10, 100, 60, 116}, {100, 50}, {1, 3}, 1, {60, 116, 160, 166}},
        {"the last line flips above", {10, 270, 60, 286}, {100, 50}, {1, 3}, 3, {60, 220, 160, 270}},
        {"above stays above while it fits", {10, 100, 60, 116}, {100, 50}, {3, 1}, 3, {60, 50, 160, 100}},
        {"too wide: clamped left and shrunk", {10, 100, 60, 116}, {500, 50}, {1, 3}, 1, {0, 116, 400, 166}},
        {"clamped onto the anchor: trimmed below it",
         {300, 280, 390, 296},
         {100, 50},
         {1},
         1,
         {300, 296, 400, 300}},
        {"left side trimmed off the anchor", {20, 100, 60, 116}, {100, 50}, {6}, 6, {0, 100, 20, 150}},
        {"right then left", {350, 100, 390, 116}, {100, 50}, {2, 6}, 6, {250, 100, 350, 150}},
        {"a tie keeps the earlier side", {150, 100, 200, 116}, {100, 50}, {0, 4}, 0, {150, 116, 250, 166}},
        {"nothing visible", {1000, 1000, 1010, 1016}, {100, 50}, {0, 4}, 0, {0, 0, 0, 0}},
    };
    for (const row& c : rows) {
        const popup_placement p = place_among_sides(c.anchor, bounds, c.size, c.sides);
        EXPECT_EQ(p.side, c.side) << c.what;
        EXPECT_EQ((rect{p.origin.x, p.origin.y, p.origin.x + p.size.x, p.origin.y + p.size.y}), c.shown)
            << c.what;
    }
}

TEST(popup_placement, every_side_puts_the_corner_where_its_table_says) {
    const rect a{100, 100, 140, 116};
    const vec2 s{30, 20};
    // Side 6, for example, ends at the anchor's left edge: x is 100 - 30 = 70 and y stays at the
    // anchor's top.
    const vec2 expected[] = {{100, 116}, {140, 116}, {140, 100}, {140, 80},
                             {100, 80},  {70, 80},   {70, 100},  {70, 116}};
    for (int32_t side = 0; side < 8; ++side)
        EXPECT_EQ(popup_side_position(side, a, s), expected[side]) << side;
}

TEST(popup_placement, layers_count_down_from_minus_three) {
    // Earlier calls in the same process may have moved the counter, so the start is just bounded
    // and the steps are checked against it.
    const int32_t first = next_popup_layer();
    EXPECT_LE(first, -3);
    EXPECT_EQ(next_popup_layer(), first - 1);
    EXPECT_EQ(next_popup_layer(), first - 2);
}

} // namespace
