// Colour arithmetic: the conversions, mixing, hexadecimal text and contrast adjustment with the exact
// results themes are written against.
#include "render/color_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// Converts through the library into a local buffer and returns a copy, so the result outlives the
// call and can be joined into failure labels.
std::string hex(color c) {
    // The longest form is "#rrggbbaa": one sign, eight digits and the terminating zero fill these
    // ten characters exactly.
    char text[10];
    color_to_hex(c, text);
    return text;
}

std::string hex8(rgba8 c) {
    char text[10];
    rgba8_to_hex(c, text);
    return text;
}

// Compares channel by channel, so a failure names the channel as well as the label. A tolerance of
// 0 demands exact equality.
void expect_color_near(color actual, color expected, float tolerance, const std::string& label) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << label;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << label;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << label;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << label;
}

TEST(color_math, hexadecimal_text_truncates_and_adds_alpha_only_when_not_opaque) {
    // 0.5 × 255 = 127.5 is cut to 127, which is 7f; rounding would give 80.
    EXPECT_EQ(hex({0.5f, 0.5f, 0.5f, 1}), "#7f7f7f");
    EXPECT_EQ(hex({1, 0, 0, 0.5f}), "#ff00007f");
    EXPECT_EQ(hex({1, 1, 1, 1}), "#ffffff");
    // 0.999 × 255 = 254.7 becomes fe and 0.0039 × 255 = 0.99 becomes 00. An alpha of 0 is still
    // written, as the last two digits.
    EXPECT_EQ(hex({0.999f, 0.0039f, 0, 0}), "#fe000000");
    // Packed colours hold red in the lowest byte and alpha in the highest, so 0xFF0080FF reads ff,
    // 80, 00 and an opaque alpha that is left out.
    EXPECT_EQ(hex8(rgba8{0xFF0080FFu}), "#ff8000");
    EXPECT_EQ(hex8(rgba8{0x000080FFu}), "#ff800000");
}

TEST(color_math, hsv_conversions) {
    struct hsv_case {
        color rgb;
        color hsv;
    };
    // Each row is checked in both directions, so the grey and black rows must carry the hue and
    // saturation of 0 that the conversion from RGB yields.
    const hsv_case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1, 1}},
        {{1, 1, 0, 0.5f}, {1.0f / 6, 1, 1, 0.5f}}, // r and g tie: the green branch applies
        {{0, 0, 1, 1}, {4.0f / 6, 1, 1, 1}},
        {{1, 0, 1, 1}, {5.0f / 6, 1, 1, 1}},    // r and b tie: the blue branch applies
        {{1, 0, 0.5f, 1}, {5.5f / 6, 1, 1, 1}}, // b > g adds a full turn
        {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {{0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const hsv_case& c : cases) {
        expect_color_near(color_to_hsv(c.rgb), c.hsv, 1e-6f, "to hsv " + hex(c.rgb));
        expect_color_near(hsv_to_color(c.hsv), c.rgb, 1e-6f, "from hsv " + hex(c.rgb));
    }
    // A hue below 0 is not wrapped round: the colour comes out black, with its alpha kept.
    const color black = hsv_to_color({-0.1f, 1, 1, 0.25f});
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.g, 0);
    EXPECT_EQ(black.b, 0);
    EXPECT_EQ(black.a, 0.25f);
    expect_color_near(color_scale_brightness({0.8f, 0.4f, 0.2f, 1}, 0.5f), {0.4f, 0.2f, 0.1f, 1}, 1e-6f,
                      "scale");
}

TEST(color_math, hsl_and_hwb_round_trips) {
    // Every run draws new colours; the trace prints the seed with a failure, so that the same
    // sequence can be repeated by setting it here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 500; ++i) {
        const color c{unit(random), unit(random), unit(random), unit(random)};
        expect_color_near(hsl_to_color(color_to_hsl(c)), c, 1e-5f, "hsl " + hex(c));
        expect_color_near(hwb_to_color(color_to_hwb(c)), c, 1e-5f, "hwb " + hex(c));
        expect_color_near(hsv_to_color(color_to_hsv(c)), c, 1e-5f, "hsv " + hex(c));
    }
    // Fixed values catch an error that two inverse conversions share and a round trip hides. Blue
    // is the largest channel: (4 + (0.2 - 0.4) / 0.4) / 6 = 3.5 / 6 = 7 / 12.
    expect_color_near(color_to_hsl({0.2f, 0.4f, 0.6f, 1}), {7.0f / 12, 0.5f, 0.4f, 1}, 1e-6f, "hsl");
    // Whiteness is the smallest channel, 0.2, and blackness is 1 less the largest, 1 - 0.6 = 0.4.
    expect_color_near(color_to_hwb({0.2f, 0.4f, 0.6f, 1}), {7.0f / 12, 0.2f, 0.4f, 1}, 1e-6f, "hwb");
    // Whiteness and blackness above 1 together are normalised: a grey.
    const color grey = hwb_to_color({0.3f, 0.8f, 0.6f, 1});
    EXPECT_NEAR(grey.r, 0.8f / 1.4f, 1e-6f);
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);
    // Hue 1 lands in the sector of hue 0.
    expect_color_near(hwb_to_color({1, 0, 0, 1}), {1, 0, 0, 1}, 1e-6f, "hue 1");
}

TEST(color_math, mixing_and_blending) {
    // From 0.9 to 0.1 the short way passes through 1; the midpoint must come back as 0, not 1. The
    // next line checks the same with the hues swapped.
    EXPECT_NEAR(mix_hue_colors(0.5f, {0.9f, 0, 0, 1}, {0.1f, 1, 1, 0}).r, 0.0f, 1e-6f);
    EXPECT_NEAR(mix_hue_colors(0.5f, {0.1f, 0, 0, 1}, {0.9f, 1, 1, 0}).r, 0.0f, 1e-6f);
    // The first colour weighs 0.25: the hue is 0.2 × 0.25 + 0.4 × 0.75 = 0.35.
    const color short_way = mix_hue_colors(0.25f, {0.2f, 0, 1, 1}, {0.4f, 1, 0, 0});
    EXPECT_NEAR(short_way.r, 0.35f, 1e-6f);
    EXPECT_NEAR(short_way.g, 0.75f, 1e-6f);
    EXPECT_NEAR(short_way.b, 0.25f, 1e-6f);
    // t goes to the first colour.
    const color near_first = mix_hue_colors(0.9f, {0.95f, 0, 0, 1}, {0.05f, 0, 0, 1});
    EXPECT_NEAR(near_first.r, 0.96f, 1e-5f);

    EXPECT_NEAR(hue_distance(0.9f, 0.1f), 0.2f, 1e-6f);
    EXPECT_NEAR(hue_distance(0.1f, 0.3f), 0.2f, 1e-6f);
    expect_color_near(color_lerp(0.25f, {1, 1, 1, 1}, {0, 0, 0, 0}), {0.25f, 0.25f, 0.25f, 0.25f}, 0, "lerp");
    // The second colour lies over the first with its own alpha of 0.25, leaving 0.75 of the red.
    // The result keeps the first colour's alpha, 0.5.
    expect_color_near(color_blend_over({1, 0, 0, 0.5f}, {0, 0, 1, 0.25f}), {0.75f, 0, 0.25f, 0.5f}, 1e-6f,
                      "over");

    // Channels are clamped to 0..1 and then rounded, unlike the hexadecimal text: 0.5 × 255 =
    // 127.5 goes up to 128.
    color q{1.2f, -0.1f, 0.5f, 0.3f};
    color_quantize8(q);
    EXPECT_EQ(q.r, 1.0f);
    EXPECT_EQ(q.g, 0.0f);
    EXPECT_EQ(q.b, 128.0f / 255);
    EXPECT_EQ(q.a, 77.0f / 255);

    // The expected bytes are channel × weight / 256, cut to a whole number, so even full weight
    // loses one step: 255 × 255 / 256 gives 254, FE. With weight 128 the channels get 127 (7F) and
    // 126 (7E).
    EXPECT_EQ(blend_rgba8(255, rgba8{0xFFFFFFFFu}, rgba8{0}), rgba8{0xFEFEFEFEu});
    EXPECT_EQ(blend_rgba8(0, rgba8{0}, rgba8{0xFFFFFFFFu}), rgba8{0xFEFEFEFEu});
    EXPECT_EQ(blend_rgba8(128, rgba8{0x000000FFu}, rgba8{0x0000FF00u}), rgba8{0x00007E7Fu});
}

TEST(color_math, luminance_contrast_and_difference) {
    EXPECT_FLOAT_EQ(relative_luminance({1, 1, 1, 1}), 1.0f);
    EXPECT_FLOAT_EQ(relative_luminance({0, 0, 0, 1}), 0.0f);
    // (1 + 0.05) / (0 + 0.05) = 21, whichever luminance comes first.
    EXPECT_FLOAT_EQ(contrast_ratio(1, 0), 21.0f);
    EXPECT_FLOAT_EQ(contrast_ratio(0, 1), 21.0f);
    EXPECT_NEAR(relative_luminance({0.03928f, 0.03928f, 0.03928f, 1}), 0.03928f / 12.92f, 1e-6f);
    // A near-black background adds 5 and ends the score.
    EXPECT_NEAR(color_difference({1, 0, 0, 1}, {0.05f, 0.05f, 0.05f, 1}), 10.0f, 1e-5f);
    EXPECT_NEAR(color_difference({1, 0, 0, 1}, {1, 0, 0, 1}), 0.0f, 1e-6f);
    // Half a turn of hue apart (red and cyan): 18 × 0.5.
    EXPECT_NEAR(color_difference({1, 0, 0, 1}, {0, 1, 1, 1}), 9.0f, 1e-5f);
}

TEST(color_math, ensure_min_contrast_moves_toward_white_or_black) {
    // Already enough: returned exactly, without rounding to 8 bits.
    const color already{0.123456f, 0.2f, 0.3f, 0.77f};
    const color same = ensure_min_contrast(already, {1, 1, 1, 1}, 3);
    EXPECT_EQ(same.r, already.r);
    EXPECT_EQ(same.a, already.a);

    struct contrast_case {
        color fg;
        color bg;
        float ratio;
        bool lighter;
    };
    // Dark backgrounds push the text lighter and the light one pushes it darker; the last row adds
    // a translucent foreground.
    const contrast_case cases[] = {
        {{0.3f, 0.3f, 0.35f, 1}, {0.1f, 0.1f, 0.1f, 1}, 4.5f, true},
        {{0.7f, 0.7f, 0.6f, 1}, {0.95f, 0.95f, 0.95f, 1}, 4.5f, false},
        {{0.2f, 0.4f, 0.9f, 0.5f}, {0, 0, 0, 1}, 7, true},
    };
    for (const contrast_case& c : cases) {
        const float bg = relative_luminance(c.bg);
        const color out = ensure_min_contrast(c.fg, c.bg, c.ratio);
        const float reached = contrast_ratio(relative_luminance(out), bg);
        // The ratio may fall short by 2 %: at least 4.41 for 4.5 and 6.86 for 7.
        EXPECT_GE(reached, c.ratio * 0.98f) << hex(c.fg);
        EXPECT_EQ(relative_luminance(out) > relative_luminance(c.fg), c.lighter) << hex(c.fg);
        // The result is rounded to 8-bit channels.
        EXPECT_EQ(out.r * 255, std::round(out.r * 255)) << hex(c.fg);
        // Alpha must not drop below the input: 0.5 lies between two 8-bit steps, and only the
        // upper one, 128 / 255, passes.
        EXPECT_GE(out.a, c.fg.a);
    }
}

} // namespace
