// Caption button metrics: which image each scale draws, icon sizes in layout units, and the margin
// tables of the older generations (their bands, the maximised pixel and the fixed-size close button).
#include "ui/widgets/title_bar/caption_metrics.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// `variant` is the index 0, 1 or 2 of the image that must be picked, in the same order as the
// three icon sizes listed in the next test.
struct variant_case {
    int generation;
    double scale;
    int variant;
};

TEST(caption_metrics, each_scale_draws_the_image_its_generation_picks) {
    // The generations part in two places. At 1.005 generation 10 has already moved to image 1
    // while 8 still draws image 0, and at 2 generations 10 and 11 return to image 0 while 7 and 8
    // stay on image 2.
    const variant_case cases[] = {
        {10, 1, 0}, {10, 1.25, 1},  {10, 1.5, 2}, {10, 2, 0},    {10, 3, 0},   {11, 1.25, 1},
        {11, 2, 0}, {10, 1.005, 1}, {8, 1, 0},    {8, 1.005, 0}, {8, 1.25, 1}, {8, 1.5, 2},
        {8, 2, 2},  {7, 1.25, 1},   {7, 1.5, 2},  {7, 2, 2},
    };
    for (const variant_case& c : cases)
        EXPECT_EQ(adaptive_texture_variant(c.generation, c.scale), c.variant)
            << "generation " << c.generation << " at scale " << c.scale;
}

struct metrics_case {
    int generation;
    double scale;
    vec2 expected;
};

TEST(caption_metrics, icon_sizes_turn_device_pixels_into_layout_units) {
    // The close icon's device sizes: (10, 10), (12, 12), (15, 15) flat; (8, 7), (11, 10), (14, 12) on 8.
    const vec2 flat[3] = {{10, 10}, {12, 12}, {15, 15}};
    const vec2 eight[3] = {{8, 7}, {11, 10}, {14, 12}};
    // At 1.25 the size is 12 / 1.25 = 9.6 and at 1.5 it is 15 / 1.5 = 10. At 2 and 3 image 0 is in
    // use again and counts as 20 device pixels, twice its own 10, which gives 20 / 2 = 10 and 20 /
    // 3.
    const metrics_case flat_cases[] = {
        {10, 1, {10, 10}}, {10, 1.25, {9.6, 9.6}},        {10, 1.5, {10, 10}},
        {10, 2, {10, 10}}, {11, 3, {20.0 / 3, 20.0 / 3}},
    };
    for (const metrics_case& c : flat_cases) {
        // All three sizes go in, so the function has to choose by generation and scale itself, in
        // step with the image choice tested above.
        const vec2 m = adaptive_icon_metrics(c.generation, c.scale, flat);
        EXPECT_DOUBLE_EQ(m.x, c.expected.x) << c.scale;
        EXPECT_DOUBLE_EQ(m.y, c.expected.y) << c.scale;
    }
    // Nothing is doubled on generation 8: scale 2 keeps image 2, so 14 / 2 = 7 and 12 / 2 = 6.
    // Width and height differ here, so swapped axes would fail too.
    const metrics_case eight_cases[] = {
        {8, 1, {8, 7}},
        {8, 1.25, {8.8, 8}},
        {8, 1.5, {14 / 1.5, 8}},
        {8, 2, {7, 6}},
    };
    for (const metrics_case& c : eight_cases) {
        const vec2 m = adaptive_icon_metrics(c.generation, c.scale, eight);
        EXPECT_DOUBLE_EQ(m.x, c.expected.x) << c.scale;
        EXPECT_DOUBLE_EQ(m.y, c.expected.y) << c.scale;
    }
}

// `expected` holds four margins, not the corners of a box: x0 left, y0 top, x1 right and y1
// bottom.
struct margin_case {
    int generation;
    caption_button_kind kind;
    double scale;
    bool maximized;
    bool resizable;
    rect expected;
};

// Names the failing row. The button kind appears as its number, and the window state is spelled
// out only when it is maximised or of fixed size.
std::ostream& operator<<(std::ostream& out, const margin_case& c) {
    return out << "generation " << c.generation << ", button " << int(c.kind) << ", scale " << c.scale
               << (c.maximized ? ", maximised" : "") << (c.resizable ? "" : ", fixed size");
}

TEST(caption_metrics, older_generations_take_margins_by_scale_band_and_state) {
    using k = caption_button_kind;
    // A scale such as 1.5 lies in the band that starts at 1.26, so its maximised row {12, 19, 12,
    // 8} is to be read against {12, 19, 12, 9}: the pixel comes off the bottom. At 1.0 it comes
    // off the top, 12 to 11.
    const margin_case cases[] = {
        // Band edges: 1.01, 1.26, 1.51, 1.76 and 2.01 start the next band.
        {8, k::minimize, 1.0, false, true, {9, 12, 9, 6}},
        {8, k::minimize, 1.01, false, true, {10, 17, 10, 7}},
        {8, k::minimize, 1.26, false, true, {12, 19, 12, 9}},
        {8, k::minimize, 1.51, false, true, {18, 23, 19, 15}},
        {8, k::minimize, 1.76, false, true, {18, 24, 19, 14}},
        {8, k::minimize, 2.01, false, true, {26, 29, 26, 20}},
        // The maximised pixel comes off the top in some bands and the bottom in others.
        {8, k::minimize, 1.0, true, true, {9, 11, 9, 6}},
        {8, k::minimize, 1.5, true, true, {12, 19, 12, 8}},
        {8, k::minimize, 2.5, true, true, {26, 28, 26, 20}},
        {8, k::close, 1.25, true, true, {23, 7, 24, 9}},
        {8, k::close, 1.75, true, true, {38, 14, 40, 14}},
        {8, k::close, 1.0, false, false, {12, 7, 11, 6}},
        {8, k::close, 2.0, true, false, {26, 14, 26, 14}},
        // The maximise button has rows of its own while maximised.
        {8, k::maximize, 1.0, false, true, {8, 6, 7, 6}},
        {8, k::maximize, 1.0, true, true, {7, 4, 8, 5}},
        {8, k::maximize, 3.0, true, true, {23, 17, 23, 18}},
        // Generation 7 repeats band C above it and keeps one close button.
        {7, k::minimize, 1.0, true, true, {9, 9, 8, 5}},
        {7, k::minimize, 3.0, false, true, {13, 17, 13, 7}},
        {7, k::maximize, 1.25, true, true, {7, 3, 9, 4}},
        {7, k::maximize, 2.0, false, true, {11, 7, 11, 7}},
        {7, k::close, 1.0, false, false, {19, 5, 18, 5}},
        {7, k::close, 1.5, true, true, {28, 6, 28, 7}},
    };
    for (const margin_case& c : cases) {
        const rect m =
            classic_caption_button_margins(c.generation, c.kind, c.scale, c.maximized, c.resizable);
        EXPECT_EQ(m, c.expected) << c;
    }
}

TEST(caption_metrics, flat_generations_round_their_sides_and_narrow_a_fixed_size_close_button) {
    using k = caption_button_kind;
    // The parentheses around each rect are needed: the preprocessor does not group by braces, so
    // the commas would otherwise split the macro's arguments.
    EXPECT_EQ(flat_caption_button_margins(k::minimize, 1, true), (rect{18, 0, 18, 0}));
    // Each side is rounded by itself, so left and right may differ by a pixel or two, as 21 and 23
    // do here.
    EXPECT_EQ(flat_caption_button_margins(k::maximize, 1.25, true), (rect{21, 0, 23, 0}));
    EXPECT_EQ(flat_caption_button_margins(k::close, 1.5, true), (rect{27, 0, 27, 0}));
    // The last argument is false for a window of fixed size. Its close button starts from 12 a
    // side, and 12 × 1.25 = 15, where the resizable one above has 27 / 1.5 = 18.
    EXPECT_EQ(flat_caption_button_margins(k::close, 1, false), (rect{12, 0, 12, 0}));
    EXPECT_EQ(flat_caption_button_margins(k::close, 1.25, false), (rect{15, 0, 15, 0}));
}

TEST(caption_metrics, the_menu_button_is_24_units_square_around_its_icon) {
    const vec2 icon{10, 8};
    // (24 - 10) / 2 = 7 at the sides and (24 - 8) / 2 = 8 above and below.
    EXPECT_EQ(menu_button_margins(1, &icon), (rect{7, 8, 7, 8}));
    const vec2 scaled{12 / 1.25, 10 / 1.25};
    // The icon is given in layout units but the margins come back in device pixels, hence the
    // division by 1.25 below. Across, 24 - 9.6 = 14.4 units make 18 pixels. Only the sums are
    // checked, so the split between opposite sides is left open.
    const rect m = menu_button_margins(1.25, &scaled);
    EXPECT_DOUBLE_EQ((m.x0 + m.x1) / 1.25 + scaled.x, 24);
    EXPECT_DOUBLE_EQ((m.y0 + m.y1) / 1.25 + scaled.y, 24);
    // A null icon is allowed and gives 6 on every side, here at scale 1.5.
    EXPECT_EQ(menu_button_margins(1.5, nullptr), (rect{6, 6, 6, 6}));
}

} // namespace
