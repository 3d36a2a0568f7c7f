// Packing floating-point colours into bytes and converting HSL to RGB.
#include "core/base/color.h"
#include "core/support/packed_colors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

namespace {

using test_support::pack;

// A colour is not a number: an integer (a pixel word, say) never passes for one by accident.
static_assert(!std::is_convertible_v<std::uint32_t, rgba8> && !std::is_convertible_v<rgba8, std::uint32_t>);

TEST(color, rgba8_channels_run_from_red_in_the_low_byte_to_alpha_in_the_high_one) {
    const rgba8 c = pack(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.value, 0x44332211u);
    EXPECT_EQ(c.red(), 0x11u);
    EXPECT_EQ(c.green(), 0x22u);
    EXPECT_EQ(c.blue(), 0x33u);
    EXPECT_EQ(c.alpha(), 0x44u);
}

TEST(color, to_rgba8_and_components_round_each_channel_and_keeps_low_byte_without_clamping) {
    struct row {
        color in;
        rgba8 want;
    };
    const row rows[] = {
        {{0, 0, 0, 0}, pack(0, 0, 0, 0)},
        {{1, 1, 1, 1}, pack(255, 255, 255, 255)},
        {{0.5f, 0.25f, 0.75f, 1}, pack(128, 64, 191, 255)}, // 127.5 + 0.5 rounds up, 63.75 + 0.5 down
        {{1.0f / 255, 2.0f / 255, 0.001f, 1}, pack(1, 2, 0, 255)},
        {{1.2f, -0.1f, 0, 1}, pack(306 & 255, (-25) & 255, 0, 255)}, // no clamping: low 8 bits
    };
    for (const row& r : rows) {
        char label[96];
        std::snprintf(label, sizeof label, "(%g, %g, %g, %g)", r.in.r, r.in.g, r.in.b, r.in.a);
        EXPECT_EQ(r.in.to_rgba8(), r.want) << label;
        EXPECT_EQ(rgba8_from_components(r.in.r, r.in.g, r.in.b, r.in.a), r.want) << label;
    }
}

// Three packed orders, three types: none converts into another without a named function.
static_assert(!std::is_convertible_v<std::uint32_t, argb_color> &&
              !std::is_convertible_v<argb_color, rgba8> && !std::is_convertible_v<rgba8, argb_color>);

TEST(color, argb_packs_alpha_red_green_blue_from_the_high_byte_and_round_trips) {
    const color c{0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f};
    const argb_color packed = color_to_argb(c);
    EXPECT_EQ(packed.value, 0x44112233u);
    EXPECT_EQ(packed.red(), 0x11u);
    EXPECT_EQ(packed.alpha(), 0x44u);
    EXPECT_EQ(color_from_argb(packed).to_rgba8(), pack(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(color_to_argb(color_from_argb(argb_color{0x80FF0001u})).value, 0x80FF0001u);
    const color back = color::from_rgba8(pack(255, 0, 51, 128));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_FLOAT_EQ(back.b, 0.2f);
    EXPECT_FLOAT_EQ(back.a, 128 / 255.0f);
}

TEST(color, hsl_to_color_matches_known_colours) {
    struct row {
        float h, s, l, a;
        rgba8 want;
    };
    const row rows[] = {
        {0, 1, 0.5f, 1, pack(255, 0, 0, 255)},            // red
        {120 / 360.0f, 1, 0.5f, 1, pack(0, 255, 0, 255)}, // green
        {240 / 360.0f, 1, 0.5f, 1, pack(0, 0, 255, 255)}, // blue
        {60 / 360.0f, 1, 0.5f, 1, pack(255, 255, 0, 255)},
        {1, 1, 0.5f, 1, pack(255, 0, 0, 255)},                // a full turn is red again
        {120 / 360.0f, 1, 0.25f, 0.5f, pack(0, 128, 0, 128)}, // dark green, alpha passes through
        {30 / 360.0f, 1, 0.75f, 1, pack(255, 191, 128, 255)}, // l >= 0.5 uses l + s - l*s
        {200 / 360.0f, 0, 0.4f, 1, pack(102, 102, 102, 255)}, // no saturation: grey of the lightness
        {0.5f, 0.5f, 0, 1, pack(0, 0, 0, 255)},
        {0.5f, 0.5f, 1, 1, pack(255, 255, 255, 255)},
    };
    for (const row& r : rows) {
        const color c = hsl_to_color({r.h, r.s, r.l, r.a});
        EXPECT_EQ(c.to_rgba8(), r.want) << "hsl(" << r.h * 360 << ", " << r.s << ", " << r.l << ")";
        EXPECT_EQ(c.a, r.a);
    }
}

TEST(color, hsl_to_color_wraps_hue_outside_the_unit_turn) {
    // h + 1/3 above 1 and h - 1/3 below 0 wrap once, so hues just outside 0..1 still give colours.
    EXPECT_EQ(hsl_to_color({-1 / 3.0f, 1, 0.5f, 1}).to_rgba8(), pack(0, 0, 255, 255));
    EXPECT_EQ(hsl_to_color({1.2f, 1, 0.5f, 1}).to_rgba8(), hsl_to_color({0.2f, 1, 0.5f, 1}).to_rgba8());
}

} // namespace
