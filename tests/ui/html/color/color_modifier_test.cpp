// Colour modifiers: parsing, applying, the canonical text and its round trip; the palette block and
// the small colour services beside it.
#include "core/support/packed_colors.h"
#include "ui/html/color/color_modifier.h"

#include "core/json/json_value.h"
#include "ui/html/color/color_palette.h"
#include "ui/html/css/css_parser.h"
#include "ui/html/support/css_describe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

using test_support::pack;

// Percentages outside 0 to 100 are clamped for saturation and lightness but refused for blend.
// Long names become short ones, a blend without a space gets rgb, and alpha is written only when
// the colour is not opaque. One bad adjuster fails the whole text, even after a good one.
TEST(color_modifier, parse_table) {
    struct row {
        const char* text;
        bool ok;
        // The canonical text of what was parsed ("" when it failed).
        const char* canonical;
    };
    const row rows[] = {
        {"s(+ 10%)", true, "s(+ 10%)"},
        {"s(10%)", true, "s(10%)"},
        {"saturation(- 10%) lightness(* 50%)", true, "s(- 10%) l(* 50%)"},
        {"s(150%)", true, "s(100%)"},
        {"l(-5%)", true, "l(0%)"},
        {"blend(#fff 80%)", true, "blend(#ffffff 80% rgb)"},
        {"blend(red 20% hsl) blend(#00f0 0% hwb)", true, "blend(#ff0000 20% hsl) blend(#0000ff00 0% hwb)"},
        {"blend(#fff 80% lab)", false, ""},
        {"blend(#fff 80% rgb x)", false, ""},
        {"blend(#fff 101%)", false, ""},
        {"blend(#fff 0.5)", false, ""},
        {"blend(nocolor 50%)", false, ""},
        {"s(10)", false, ""},
        {"s(/ 10%)", false, ""},
        {"s(x 10%)", false, ""},
        {"s(+ 10% 2%)", false, ""},
        {"s(10%, 2%)", false, ""},
        {"s(10%) hue(5%)", false, ""},
        {"s(10%) red", false, ""},
        {"alpha(50%)", false, ""},
    };
    for (const row& r : rows) {
        color_modifier m;
        EXPECT_EQ(m.parse(substring(r.text)), r.ok) << r.text;
        // This also checks that a failed parse leaves no adjusters, because the canonical text
        // must then be empty.
        EXPECT_EQ(m.to_string(), r.canonical) << r.text;
    }
}

TEST(color_modifier, empty_text_keeps_the_adjusters_and_a_failure_clears_them) {
    color_modifier m;
    ASSERT_TRUE(m.parse(substring("s(10%) l(+ 5%)")));
    ASSERT_TRUE(m.parse(substring("")));
    EXPECT_EQ(m.adjusters.size(), 2u);
    // The first adjuster here is valid, yet it must not survive the failure of the second.
    EXPECT_FALSE(m.parse(substring("s(10%) nothing(1%)")));
    EXPECT_TRUE(m.adjusters.empty());
}

// Amounts are kept as fractions, so 10% is stored as 0.1, and an adjuster written without an
// operator gets the operation set.
TEST(color_modifier, parsed_fields) {
    color_modifier m;
    ASSERT_TRUE(m.parse(substring("s(+ 10%) l(25%) blend(#fff 80% hwb)")));
    ASSERT_EQ(m.adjusters.size(), 3u);
    EXPECT_EQ(m.adjusters[0].kind, color_adjuster_kind::saturation);
    EXPECT_EQ(m.adjusters[0].operation, color_operation::add);
    EXPECT_FLOAT_EQ(m.adjusters[0].amount, 0.1f);
    EXPECT_EQ(m.adjusters[1].kind, color_adjuster_kind::lightness);
    EXPECT_EQ(m.adjusters[1].operation, color_operation::set);
    EXPECT_EQ(m.adjusters[2].kind, color_adjuster_kind::blend);
    EXPECT_EQ(m.adjusters[2].blend_space, color_blend_space::hwb);
    EXPECT_FLOAT_EQ(m.adjusters[2].amount, 0.8f);
    EXPECT_EQ(color_bytes(m.adjusters[2].blend_color), "ffffffff");
}

TEST(color_modifier, blend_colour_reads_variables_and_the_holder_keeps_the_values) {
    const std::string block = "--accent: #336699";
    css_parser parser;
    parser.init(substring(block));
    std::vector<css_declaration> declarations;
    parser.parse_declarations(declarations);
    css_variable_table table;
    table.insert(declarations[0].name, &declarations[0]);

    color_modifier m;
    css_value_list holder;
    // Resolving var() needs the variable table. The values read on the way end up in the holder,
    // which gets one entry here.
    ASSERT_TRUE(m.parse(substring("blend(var(--accent) 50%)"), &table, &holder));
    EXPECT_EQ(color_bytes(m.adjusters[0].blend_color), "336699ff");
    EXPECT_EQ(holder.size(), 1u);
    // The same text without a table has nothing to look the variable up in, so the parse fails.
    EXPECT_FALSE(m.parse(substring("blend(var(--accent) 50%)")));
}

// The blend percentage is the share the input colour keeps: black at 80% takes 20% of white, 0.2 *
// 255 = 51 = 0x33, and a clear input gets its alpha the same way. For s(+ 10%) on hsl(0, 50%,
// 50%), saturation 0.6 gives channels 0.8 and 0.2, or cc and 33. Red and blue blended in hsl meet
// at hue 300, the short way round from 0 to 240, which is magenta, while rgb averages the channels
// to 800080.
TEST(color_modifier, apply_table) {
    struct row {
        const char* modifier;
        color in;
        const char* want;
    };
    const color black{0, 0, 0, 1}, clear{0, 0, 0, 0};
    const color muted{0.75f, 0.25f, 0.25f, 1}; // hsl(0, 50%, 50%)
    const row rows[] = {
        {"", muted, "bf4040ff"},
        {"blend(#fff 80%)", black, "333333ff"},
        {"blend(#fff 80%)", clear, "33333333"},
        {"s(+ 10%)", muted, "cc3333ff"},
        {"s(10%)", muted, "8c7373ff"},
        {"s(150%)", muted, "ff0000ff"},
        {"l(- 25%)", muted, "602020ff"},
        {"l(* 50%)", muted, "602020ff"},
        {"s(- 100%) l(+ 100%)", muted, "ffffffff"},
        {"blend(blue 50% hsl)", {1, 0, 0, 1}, "ff00ffff"},
        {"blend(blue 50% hwb)", {1, 0, 0, 1}, "ff00ffff"},
        {"blend(blue 50%)", {1, 0, 0, 1}, "800080ff"},
    };
    for (const row& r : rows) {
        color_modifier m;
        ASSERT_TRUE(m.parse(substring(r.modifier))) << r.modifier;
        // Adjusters apply from left to right, each to the result of the one before. Lightness that
        // would pass 1 stops there, so the row ending in l(+ 100%) gives white.
        EXPECT_EQ(color_bytes(m.apply(r.in)), r.want) << r.modifier;
    }
}

TEST(color_modifier, canonical_text_example) {
    color_modifier m;
    color_adjuster lighter;
    lighter.kind = color_adjuster_kind::lightness;
    lighter.operation = color_operation::subtract;
    lighter.amount = 0.25f;
    color_adjuster mix;
    mix.kind = color_adjuster_kind::blend;
    mix.blend_color = {1, 0, 0, 1};
    mix.amount = 0.5f;
    mix.blend_space = color_blend_space::rgb;
    // Built by hand instead of parsed, so this checks the writer without relying on the parser.
    m.adjusters = {lighter, mix};
    EXPECT_EQ(m.to_string(), "l(- 25%) blend(#ff0000 50% rgb)");
}

TEST(color_modifier, seeded_random_modifiers_survive_parse_to_string_parse) {
    // The seed is new on each run, and the trace prints it with a failure so that the failing
    // sequence can be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 300; ++round) {
        color_modifier original;
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i) {
            color_adjuster a;
            // The casts rely on the enumerators' numbers: kinds and operations are drawn from 1
            // upwards, blend spaces from 0. Renumbering those enums would make this loop build
            // other values.
            a.kind = color_adjuster_kind(1 + pick(3));
            // Whole percents only, 0 to 100, because that is what the text must carry without
            // loss.
            a.amount = float(pick(101)) / 100;
            if (a.kind == color_adjuster_kind::blend) {
                a.blend_space = color_blend_space(pick(3));
                a.blend_color = color::from_rgba8(rgba8{std::uint32_t(random())});
                // A random alpha is 255 only once in 256 draws, so half of the blends are made
                // opaque to exercise both the six-digit and the eight-digit colour text.
                if (pick(2))
                    a.blend_color.a = 1;
            } else {
                a.operation = color_operation(1 + pick(4));
            }
            original.adjusters.push_back(a);
        }
        const std::string text = original.to_string();
        color_modifier parsed;
        ASSERT_TRUE(parsed.parse(substring(text))) << text;
        // The counts must agree before the loop below indexes both lists with one index.
        ASSERT_EQ(parsed.adjusters.size(), original.adjusters.size()) << text;
        for (std::size_t i = 0; i < parsed.adjusters.size(); ++i) {
            const color_adjuster &a = original.adjusters[i], &b = parsed.adjusters[i];
            EXPECT_EQ(a.kind, b.kind) << text;
            // Fields that do not belong to a kind, such as the operation of a blend, keep their
            // defaults in the original, so the parser has to leave them at their defaults too.
            EXPECT_EQ(a.operation, b.operation) << text;
            EXPECT_EQ(a.blend_space, b.blend_space) << text;
            // The tolerance is half a percent, so an amount that slips by one whole percent is
            // caught.
            EXPECT_NEAR(a.amount, b.amount, 0.005) << text;
            // The colours were 8-bit to begin with, so the hexadecimal text keeps them exactly.
            EXPECT_EQ(color_bytes(a.blend_color), color_bytes(b.blend_color)) << text;
        }
        // The canonical text is a fixed point: writing what was read changes nothing, not even by a step.
        EXPECT_EQ(parsed.to_string(), text);
    }
}

// Each text in the list departs from the first modifier in one respect: operation, amount, kind,
// blend colour, blend space, or the number of adjusters.
TEST(color_modifier, equality_compares_every_field) {
    color_modifier a, b;
    ASSERT_TRUE(a.parse(substring("s(+ 10%) blend(#fff 50% hsl)")));
    ASSERT_TRUE(b.parse(substring("s(+ 10%) blend(#fff 50% hsl)")));
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.differs(b));
    const char* different[] = {
        "s(- 10%) blend(#fff 50% hsl)", "s(+ 11%) blend(#fff 50% hsl)", "l(+ 10%) blend(#fff 50% hsl)",
        "s(+ 10%) blend(#ffe 50% hsl)", "s(+ 10%) blend(#fff 50% hwb)", "s(+ 10%)",
    };
    for (const char* text : different) {
        ASSERT_TRUE(b.parse(substring(text))) << text;
        EXPECT_TRUE(a.differs(b)) << text;
    }
}

// The result tells whether the value was a string, not whether the text parsed. Bad text still
// returns true and leaves the modifier empty, so a caller cannot detect a parse failure from the
// result.
TEST(color_modifier, value_to_color_modifier_accepts_any_string) {
    color_modifier m;
    EXPECT_TRUE(value_to_color_modifier(value("s(10%)"), m));
    EXPECT_EQ(m.to_string(), "s(10%)");
    EXPECT_TRUE(value_to_color_modifier(value("nonsense(1)"), m));
    EXPECT_TRUE(m.adjusters.empty());
    EXPECT_FALSE(value_to_color_modifier(value(5), m));
    EXPECT_FALSE(value_to_color_modifier(value(), m));
}

// Lightness is the mean of the largest and smallest channel, and 0.5 itself counts as light. The
// two greys sit on either side: 127 / 255 is about 0.498 and 128 / 255 about 0.502.
TEST(color_palette, dark_or_light) {
    EXPECT_STREQ(dark_or_light(pack(0, 0, 0, 255)), "dark");
    EXPECT_STREQ(dark_or_light(pack(255, 255, 255, 255)), "light");
    // Red has lightness exactly 0.5.
    EXPECT_STREQ(dark_or_light(pack(255, 0, 0, 255)), "light");
    EXPECT_STREQ(dark_or_light(pack(0x7f, 0x7f, 0x7f, 255)), "dark");
    EXPECT_STREQ(dark_or_light(pack(0x80, 0x80, 0x80, 255)), "light");
}

TEST(color_palette, root_block_lists_every_colour_with_alpha_only_when_not_opaque) {
    color_palette palette{};
    palette.foreground = pack(0x11, 0x11, 0x11, 255);
    palette.background = pack(0xfa, 0xfb, 0xfc, 255);
    palette.accent = pack(0x12, 0x34, 0x56, 0x80);
    palette.redish = pack(0xff, 0, 0, 255);
    palette.orangish = pack(0xff, 0x80, 0, 255);
    palette.yellowish = pack(0xff, 0xff, 0, 255);
    palette.greenish = pack(0, 0xff, 0, 255);
    palette.cyanish = pack(0, 0xff, 0xff, 255);
    palette.bluish = pack(0, 0, 0xff, 255);
    palette.purplish = pack(0x80, 0, 0x80, 255);
    palette.pinkish = pack(0xff, 0xc0, 0xcb, 255);
    // The text already present must stay in front, since the block is appended to the string.
    std::string out = "x ";
    write_root_css_variables(palette, out);
    EXPECT_EQ(
        out, "x html { --background: #fafbfc; --foreground: #111111; --accent: #12345680; --redish: #ff0000; "
             "--orangish: #ff8000; --yellowish: #ffff00; --greenish: #00ff00; --cyanish: #00ffff; "
             "--bluish: #0000ff; --purplish: #800080; --pinkish: #ffc0cb; } ");

    color_palette other = palette;
    EXPECT_TRUE(palette.equals(other));
    // One step in the blue channel of the last colour listed is enough to make the palettes
    // differ.
    other.pinkish = pack(0xff, 0xc0, 0xcc, 255);
    EXPECT_TRUE(palette.differs(other));
}

// The first channel that differs decides. In the pairs for red, green and blue the later channels
// point the other way, so a wrong channel order would fail. Equal colours are not less than each
// other, as sorting and ordered containers require.
TEST(color_palette, color_less_orders_red_green_blue_alpha) {
    EXPECT_TRUE(color_less(pack(1, 9, 9, 9), pack(2, 0, 0, 0)));
    EXPECT_TRUE(color_less(pack(1, 1, 9, 9), pack(1, 2, 0, 0)));
    EXPECT_TRUE(color_less(pack(1, 1, 1, 9), pack(1, 1, 2, 0)));
    EXPECT_TRUE(color_less(pack(1, 1, 1, 1), pack(1, 1, 1, 2)));
    EXPECT_FALSE(color_less(pack(1, 1, 1, 1), pack(1, 1, 1, 1)));
    EXPECT_FALSE(color_less(pack(2, 0, 0, 0), pack(1, 9, 9, 9)));
}

} // namespace
