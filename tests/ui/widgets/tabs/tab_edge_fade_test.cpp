// A covered tab drawn by the raster context: the covered side clipped and faded over its band,
// nothing at all when covered on both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/px_render_context.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/tabs/tab_edge_fade.h"

namespace {

constexpr uint32_t blue = 0xFF0000FFu;
constexpr uint32_t red = 0xFFFF0000u;
constexpr int strip_width = 40;
constexpr int height = 20;

// A red tab over a blue background; answers the pixels.
std::vector<uint32_t> draw_red_tab(double left_cover, double right_cover) {
    std::vector<uint32_t> pixels(size_t(strip_width) * height, blue);
    skia_render_context context(&global_texture_cache(),
                                pixel_access{pixels.data(), strip_width, height, strip_width},
                                {0, 0, strip_width, height}, 0, 1.0);
    draw_tab_with_edge_fade(context, vec2{strip_width, height}, left_cover, right_cover, [&] {
        rect r{0, 0, strip_width, height};
        rect_style style;
        style.color = rgba8{0xFF0000FFu}; // opaque red
        context.draw_rect(&r, style);
    });
    return pixels;
}

uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[size_t(y) * strip_width + size_t(x)];
}
uint32_t red_of(uint32_t p) {
    return (p >> 16) & 0xFF;
}

TEST(tab_edge_fade, covered_sides_clip_and_fade_on_device_pixels) {
    const ui_scale_guard guard(1);
    const std::vector<uint32_t> open = draw_red_tab(0, 0);
    EXPECT_EQ(at(open, 0, 2), red);
    EXPECT_EQ(at(open, 39, 2), red);

    const std::vector<uint32_t> both = draw_red_tab(10, 10);
    for (uint32_t p : both)
        ASSERT_EQ(p, blue);

    // Right cover 10: band x 30..36 over the top 4 rows, drawing clipped right of 35.
    const std::vector<uint32_t> right = draw_red_tab(0, 10);
    EXPECT_EQ(at(right, 20, 2), red);
    EXPECT_EQ(at(right, 30, 2), red);
    EXPECT_EQ(at(right, 33, 10), red) << "below the band nothing fades";
    EXPECT_EQ(at(right, 36, 10), blue);
    for (int x = 31; x < 35; ++x)
        EXPECT_LT(red_of(at(right, x, 2)), red_of(at(right, x - 1, 2))) << x;
    EXPECT_GT(red_of(at(right, 34, 2)), 0u);

    // Left cover 10: band x 4..10, drawing clipped left of 5.
    const std::vector<uint32_t> left = draw_red_tab(10, 0);
    EXPECT_EQ(at(left, 4, 2), blue);
    EXPECT_EQ(at(left, 3, 10), blue);
    EXPECT_EQ(at(left, 5, 10), red);
    for (int x = 6; x < 10; ++x)
        EXPECT_GT(red_of(at(left, x, 2)), red_of(at(left, x - 1, 2))) << x;
    EXPECT_EQ(at(left, 10, 2), red);
}

} // namespace
