// The alpha-mask hit test, drawn through the real raster context: a layer's alpha against the
// level, the mask kept until layout, and origins between pixels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "render/texture/texture_cache.h"
#include "ui/controls/themed/themed_control.h"

namespace {

SP<themed_control> control_with_fill(rect bounds, uint32_t tint) {
    SP<themed_control> c(new themed_control);
    c->set_bounds(bounds);
    c->layer(0).set_tint(rgba8{tint});
    c->layer(0).set_opacity(1);
    return c;
}

bool hits(themed_control& c, vec2 p) {
    return c.hit_test(p);
}

} // namespace

// 0.5 × 255 is 127.5: alpha 127 misses and 128 hits.
TEST(themed_hit_test, the_level_is_compared_with_the_drawn_alpha) {
    struct row {
        uint32_t alpha;
        float level;
        bool hit;
    };
    const row rows[] = {
        {127, 0.5f, false}, {128, 0.5f, true}, {255, 1.0f, true}, {0, 0.0f, true},
        {0, 0.01f, false},  {200, 0.0f, true}, {10, -1.0f, true}, {254, 1.0f, false},
    };
    for (const row& r : rows) {
        SP<themed_control> c = control_with_fill({0, 0, 20, 10}, r.alpha << 24 | 0x00FFFFFF);
        c->set_hit_test_level(r.level);
        EXPECT_EQ(hits(*c, {5, 5}), r.hit) << "alpha " << r.alpha << " level " << r.level;
    }
}

// A texture whose left half is transparent: only its right half takes clicks, and a point outside
// the control never does.
TEST(themed_hit_test, transparent_pixels_of_a_layer_let_clicks_through) {
    std::vector<uint32_t> pixels(20 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[y * 20 + x] = x < 10 ? 0 : 0xFF204060u;
    const uint32_t texture = px_create_texture(20, 10, 20, true, pixels.data());
    SP<themed_control> c = control_with_fill({0, 0, 20, 10}, 0xFFFFFFFF);
    c->layer(0).set_texture(texture);
    c->set_hit_test_level(0.5f);
    EXPECT_FALSE(hits(*c, {3, 5}));
    EXPECT_TRUE(hits(*c, {15, 5}));
    EXPECT_FALSE(hits(*c, {25, 5}));
    EXPECT_FALSE(hits(*c, {15, -1}));
    // Opacity scales what the mask sees.
    c->set_opacity(0.4f);
    c->on_layout();
    EXPECT_FALSE(hits(*c, {15, 5}));
    c = nullptr;
    px_release_texture(texture);
}

// The mask is kept while the size holds, so a look change shows only after the next layout.
TEST(themed_hit_test, the_mask_lasts_until_layout) {
    SP<themed_control> c = control_with_fill({0, 0, 20, 10}, 0xFFFFFFFF);
    c->set_hit_test_level(0.5f);
    EXPECT_TRUE(hits(*c, {5, 5}));
    c->layer(0).set_opacity(0);
    EXPECT_TRUE(hits(*c, {5, 5}));
    c->on_layout();
    EXPECT_FALSE(hits(*c, {5, 5}));
}

// An origin at x 10.5 is drawn half a pixel into a mask one pixel wider, and points move with it: the
// first and last columns of an opaque image layer are half covered.
TEST(themed_hit_test, a_fractional_origin_shifts_the_mask_and_the_point) {
    std::vector<uint32_t> pixels(20 * 10, 0xFFFFFFFFu);
    const uint32_t texture = px_create_texture(20, 10, 20, true, pixels.data());
    SP<themed_control> c = control_with_fill({10.5, 0, 30.5, 10}, 0xFFFFFFFF);
    c->layer(0).set_texture(texture);
    // Columns of the points -0.4, 0.6 ... 19.6: the first and last land on the half-covered pixels.
    const std::pair<float, const char*> rows[] = {{0.9f, ".###################."},
                                                  {0.3f, "#####################"}};
    for (const auto& [level, expected] : rows) {
        c->set_hit_test_level(level);
        std::string columns;
        for (int i = 0; i <= 20; ++i)
            columns += hits(*c, {i - 0.4, 5}) ? '#' : '.';
        EXPECT_EQ(columns, expected) << level;
    }
    vec2 p{2, 3};
    EXPECT_TRUE(c->hit_test(p));
    EXPECT_EQ(p.x, 2.5);
    EXPECT_EQ(p.y, 3);
    c = nullptr;
    px_release_texture(texture);
}
