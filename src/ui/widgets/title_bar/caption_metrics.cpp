// Caption button metrics: image variants, icon sizes and the margin tables of each generation.
#include "ui/widgets/title_bar/caption_metrics.h"

#include <cmath>

namespace {

// Bands A to F of the older generations' margin tables.
int scale_band(double s) {
    // Each limit lies 0.01 above a nominal scale, so 1.25 with a small rounding error still falls
    // in band 1, while 1.3 goes on to band 2. The tests run upwards, so each one needs only its
    // upper limit; anything from 2.01 on shares band 5.
    if (s < 1.01)
        return 0;
    if (s < 1.26)
        return 1;
    if (s < 1.51)
        return 2;
    if (s < 1.76)
        return 3;
    if (s < 2.01)
        return 4;
    return 5;
}

// Four margins and the side (0 left .. 3 bottom) that loses a pixel while maximised; -1: none.
struct band_margins {
    int left, top, right, bottom;
    int maximized_side;
};

// clang-format off
// Generation 7 has three distinct bands; D to F repeat C.
constexpr band_margins minimize_7[6] = {
    {9, 10, 8, 5, 1}, {10, 15, 9, 5, 1}, {13, 17, 13, 7, 1}, {13, 17, 13, 7, 1}, {13, 17, 13, 7, 1},
    {13, 17, 13, 7, 1}};
constexpr band_margins minimize_8[6] = {
    {9, 12, 9, 6, 1}, {10, 17, 10, 7, 1}, {12, 19, 12, 9, 3}, {18, 23, 19, 15, 3}, {18, 24, 19, 14, 3},
    {26, 29, 26, 20, 1}};
constexpr band_margins maximize_7[6] = {
    {7, 5, 8, 5, -1}, {7, 6, 9, 5, -1}, {11, 7, 11, 7, -1}, {11, 7, 11, 7, -1}, {11, 7, 11, 7, -1},
    {11, 7, 11, 7, -1}};
// Maximising changes several margins at once here, so it has a table of its own and the side stays
// -1.
constexpr band_margins maximize_7_maximized[6] = {
    {7, 3, 9, 4, -1}, {7, 3, 9, 4, -1}, {11, 5, 11, 6, -1}, {11, 5, 11, 6, -1}, {11, 5, 11, 6, -1},
    {11, 5, 11, 6, -1}};
constexpr band_margins maximize_8[6] = {
    {8, 6, 7, 6, -1}, {8, 7, 9, 7, -1}, {10, 8, 10, 9, -1}, {16, 13, 17, 14, -1}, {16, 13, 17, 14, -1},
    {23, 19, 23, 19, -1}};
constexpr band_margins maximize_8_maximized[6] = {
    {7, 4, 8, 5, -1}, {9, 4, 8, 6, -1}, {10, 7, 10, 7, -1}, {16, 12, 17, 12, -1}, {16, 12, 17, 12, -1},
    {23, 17, 23, 18, -1}};
constexpr band_margins close_7[6] = {
    {19, 5, 18, 5, 1}, {23, 6, 22, 5, 1}, {28, 7, 28, 7, 1}, {28, 7, 28, 7, 1}, {28, 7, 28, 7, 1},
    {28, 7, 28, 7, 1}};
constexpr band_margins close_8[6] = {
    {19, 7, 18, 6, 1}, {23, 8, 24, 9, 1}, {27, 9, 28, 10, 3}, {38, 14, 40, 15, 3}, {38, 14, 40, 15, 3},
    {50, 20, 52, 20, 1}};
// Top and bottom equal those of close_8; only the left and right margins shrink, for a window that
// cannot be resized.
constexpr band_margins close_8_fixed[6] = {
    {12, 7, 11, 6, 1}, {15, 8, 15, 9, 1}, {17, 9, 18, 10, 3}, {26, 14, 26, 15, 3}, {26, 14, 26, 15, 3},
    {35, 20, 35, 20, 1}};
// clang-format on

const band_margins (&classic_table(int generation, caption_button_kind kind, bool maximized,
                                   bool resizable))[6] {
    // The result is a reference to a whole six-entry table, which the caller indexes with
    // scale_band's 0 to 5.
    const bool seven = generation < 8;
    switch (kind) {
    case caption_button_kind::minimize:
        return seven ? minimize_7 : minimize_8;
    case caption_button_kind::maximize:
        if (seven)
            return maximized ? maximize_7_maximized : maximize_7;
        return maximized ? maximize_8_maximized : maximize_8;
    // Close alone leaves the switch, as it alone depends on resizable, and then only on generation
    // 8.
    case caption_button_kind::close:
        break;
    }
    if (seven)
        return close_7;
    return resizable ? close_8 : close_8_fixed;
}

} // namespace

int adaptive_texture_variant(int generation, double scale) {
    if (flat_caption_generation(generation)) {
        // From scale 2 the flat set returns to the 100 % image, which adaptive_icon_metrics then
        // doubles.
        if (scale == 1 || scale >= 2)
            return 0;
        return scale < 1.26 ? 1 : 2;
    }
    if (scale < 1.01)
        return 0;
    return scale < 1.26 ? 1 : 2;
}

vec2 adaptive_icon_metrics(int generation, double scale, const vec2 (&sizes)[3]) {
    if (scale < 1.01)
        return sizes[0];
    // Dividing by the scale keeps one image pixel on one device pixel: a 15-pixel image at 1.25
    // measures 12 units.
    if (scale < 1.26)
        return {sizes[1].x / scale, sizes[1].y / scale};
    if (!flat_caption_generation(generation) || scale < 2)
        return {sizes[2].x / scale, sizes[2].y / scale};
    // A 10-pixel image at scale 2.5 gives 8 units, which is 20 device pixels, exactly twice its
    // size.
    return {sizes[0].x * 2 / scale, sizes[0].y * 2 / scale};
}

rect classic_caption_button_margins(int generation, caption_button_kind kind, double scale, bool maximized,
                                    bool resizable) {
    const band_margins& b = classic_table(generation, kind, maximized, resizable)[scale_band(scale)];
    double sides[4] = {double(b.left), double(b.top), double(b.right), double(b.bottom)};
    // A maximised generation 7 minimise button at scale 1 goes from a top margin of 10 to 9.
    if (maximized && b.maximized_side >= 0)
        sides[b.maximized_side] -= 1;
    return {sides[0], sides[1], sides[2], sides[3]};
}

rect flat_caption_button_margins(caption_button_kind kind, double scale, bool resizable) {
    double left = 18;
    double right = 18;
    if (kind == caption_button_kind::maximize)
        left = 17;
    if (kind == caption_button_kind::close && !resizable)
        left = right = 12;
    // Rounding to whole pixels keeps the edges sharp: at 1.25 a side of 18 gives 22.5, so 23, and
    // one of 17 gives 21.
    return {std::round(left * scale), 0, std::round(right * scale), 0};
}

rect menu_button_margins(double scale, const vec2* icon) {
    if (!icon) {
        const double side = std::round(4 * scale);
        return {side, side, side, side};
    }
    // Half of what the icon leaves of the 24 units goes to each side: 16 units at scale 1.5 leave
    // 6 pixels. An icon larger than 24 makes the margins negative.
    const double x = (24 - icon->x) / 2 * scale;
    const double y = (24 - icon->y) / 2 * scale;
    return {x, y, x, y};
}
