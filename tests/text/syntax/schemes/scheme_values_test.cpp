// Colour texts, foreground palettes, foreground adjustments and font styles of scheme rules.
#include "core/support/packed_colors.h"
#include "render/color_math.h"
#include "support/log_capture.h"
#include "text/syntax/schemes/scheme_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

scheme_value text(const std::string& t) {
    return scheme_value{t, "Packages/A/Mono.velvane-color-scheme", 2, 9};
}

using test_support::pack;

// The result starts as a default rule_style, so a field the rule does not write keeps its default
// and can be checked as "left alone". implicit asks for a selection foreground taken from the
// plain foreground when the rule has none of its own.
rule_style resolve(const scheme_rule& rule, const scheme_variables& variables, bool implicit = false) {
    rule_style out;
    rule.resolve(variables, implicit, out);
    return out;
}

// color_to_hsl returns its result in a color, with the hue in r as a fraction of a full turn: red
// is 0, green 1/3 and blue 2/3.
float hue_of(rgba8 c) {
    return color_to_hsl(color::from_rgba8(c)).r;
}

} // namespace

TEST(scheme_values, colour_texts) {
    scheme_variables variables;
    ASSERT_TRUE(variables.add("base", "#102030"));
    // Refers to a variable that is itself looked up, so the "var(alias)" case below goes through
    // two names to reach #102030.
    ASSERT_TRUE(variables.add("alias", "var(base)"));
    // Two colour words are not one colour, so add refuses the variable. The same text given to
    // parse_scheme_color below yields no colour and a log line.
    EXPECT_FALSE(variables.add("two", "red blue"));
    struct test_case {
        const char* text;
        rgba8 expected;
        bool logged;
    };
    // "No colour" comes about in two ways. An empty text and a colour with zero alpha such as
    // #ff00ff00 are accepted and stay silent, while a text that cannot be read or names an unknown
    // variable is logged once. In the alpha(0.5) case, 0.5 * 255 = 127.5 becomes 128.
    const test_case cases[] = {
        {"", no_scheme_color, false},
        {"#f00", pack(255, 0, 0), false},
        {"#11223344", pack(0x11, 0x22, 0x33, 0x44), false},
        {"#ff00ff00", no_scheme_color, false},
        {"rgb(0, 128, 255)", pack(0, 128, 255), false},
        {"hsl(120, 100%, 50%)", pack(0, 255, 0), false},
        {"var(alias)", pack(0x10, 0x20, 0x30), false},
        {"color(var(base) alpha(0.5))", pack(0x10, 0x20, 0x30, 128), false},
        {"var(missing)", no_scheme_color, true},
        {"#12", no_scheme_color, true},
        {"red blue", no_scheme_color, true},
        {"not-a-colour", no_scheme_color, true},
    };
    for (const test_case& c : cases) {
        // A new capture for each case, so the count below covers that one parse and not the lines
        // of earlier cases.
        test_support::log_capture log;
        EXPECT_EQ(parse_scheme_color(text(c.text), variables).value, c.expected.value) << c.text;
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.text;
    }
}

TEST(scheme_values, bad_colours_are_logged_with_their_position) {
    scheme_variables variables;
    test_support::log_capture log;
    parse_scheme_color(text("var(nowhere)"), variables);
    // Position -1, -1 marks a value whose place in the file is not known. The message then ends in
    // "unknown" instead of a line and column.
    parse_scheme_color(scheme_value{"#zz", "Packages/B/Old.tmTheme", -1, -1}, variables);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0],
              "Unable to parse color value var(nowhere) at Packages/A/Mono.velvane-color-scheme:3:10");
    EXPECT_EQ(log.lines()[1], "Unable to parse color value #zz at Packages/B/Old.tmTheme:unknown");
}

TEST(scheme_values, colour_setters) {
    scheme_variables variables;
    ASSERT_TRUE(variables.add("accent", "#0000ff"));
    const color base{1, 1, 1, 1};

    // The same target goes through the steps below, so each expectation depends on what the
    // previous call left in it.
    color target{0.5f, 0.5f, 0.5f, 1};
    set_scheme_color(text(""), variables, target);
    EXPECT_FLOAT_EQ(target.r, 0.5f) << "no colour leaves the target";
    // 0x80 is 128, so the alpha becomes 128/255, about 0.502. This setter stores the colour as it
    // is and does not blend it with what was there.
    set_scheme_color(text("#00000080"), variables, target);
    EXPECT_FLOAT_EQ(target.a, 128 / 255.0f) << "alpha kept";

    // Unlike set_scheme_color, an empty text here replaces the target with the base: g goes from
    // the 0 stored above to the base's 1. The false result tells the caller that no colour was
    // given.
    EXPECT_FALSE(set_scheme_color_over(text(""), base, variables, target));
    EXPECT_FLOAT_EQ(target.g, 1);
    // Black at alpha 128/255 over white leaves 1 - 0.502 = 0.498 in each channel.
    EXPECT_TRUE(set_scheme_color_over(text("#00000080"), base, variables, target));
    EXPECT_NEAR(target.r, 1 - 128 / 255.0f, 1e-5);

    // The first colour lies on top: 0 * 0.25 + 1 * 0.75 = 0.75. The lower colour counts as opaque,
    // so its alpha of 0.5 does not enter the sum and the result has alpha 1.
    color over = blend_over_opaque(color{0, 0, 0, 0.25f}, color{1, 1, 1, 0.5f});
    EXPECT_FLOAT_EQ(over.r, 0.75f);
    EXPECT_FLOAT_EQ(over.a, 1);

    color accent = resolve_scheme_variable(variables, "var(accent)");
    EXPECT_FLOAT_EQ(accent.b, 1);
    test_support::log_capture log;
    color missing = resolve_scheme_variable(variables, "var(nothing)");
    EXPECT_FALSE(color_is_set(missing));
}

TEST(scheme_values, palette_spreads_the_list_in_hsl) {
    scheme_variables variables;
    scheme_rule two;
    two.foreground_list = {text("#ff0000"), text("#0000ff")};
    // Red has hue 0 and blue 2/3, so entry 128 lies at 128/255 * 2/3, about 0.335. Mixing in RGB
    // would have given a purple there.
    rule_style style = resolve(two, variables);
    ASSERT_TRUE(style.palette);
    EXPECT_EQ(style.palette->entries[0], pack(255, 0, 0));
    EXPECT_EQ(style.palette->entries[255], pack(0, 0, 255));
    EXPECT_NEAR(hue_of(style.palette->entries[128]), 0.33, 0.01) << "halfway in hue is a green";

    // The middle colour falls at position 127.5, between two entries. Entry 128 is therefore just
    // past green, at hue 0.3346, which is why it is compared with a tolerance while the two ends
    // are exact.
    scheme_rule three;
    three.foreground_list = {text("#ff0000"), text("#00ff00"), text("#0000ff")};
    style = resolve(three, variables);
    EXPECT_EQ(style.palette->entries[0], pack(255, 0, 0));
    EXPECT_NEAR(hue_of(style.palette->entries[128]), 1 / 3.0, 0.01);
    EXPECT_EQ(style.palette->entries[255], pack(0, 0, 255));
    // Even steps are about (2/3) / 255 = 0.0026 of a turn, so a jump where the two segments join
    // would exceed the 0.02 limit.
    for (int i = 1; i < 256; ++i)
        EXPECT_LT(std::abs(hue_of(style.palette->entries[i]) - hue_of(style.palette->entries[i - 1])), 0.02)
            << i;

    scheme_rule one;
    one.foreground_list = {text("#ff0000")};
    EXPECT_FALSE(resolve(one, variables).palette) << "a single entry is ignored";
}

TEST(scheme_values, last_palette_entry_is_the_last_colour_for_every_list_length) {
    // With 42 colours the last segment's end rounds just below 1 in single precision.
    for (size_t n : {2u, 42u, 48u, 83u, 255u}) {
        // Only the last colour is blue, so entry 255 can be pure blue only when it lands exactly
        // on the end of the last segment. Falling short or into an earlier segment would leave
        // some red in it.
        std::vector<color> colors(n, color{1, 0, 0, 1});
        colors.back() = color{0, 0, 1, 1};
        SP<foreground_palette> palette = build_foreground_palette(colors);
        EXPECT_EQ(palette->entries[255], pack(0, 0, 255)) << n;
    }
}

TEST(scheme_values, foreground_adjust) {
    scheme_variables variables;
    struct test_case {
        const char* adjust;
        bool background;
        adjust_op saturation_op;
        float saturation;
        adjust_op lightness_op;
        float lightness;
    };
    // Short and long names mean the same. A "/" operator or a number without "%" makes that part
    // be ignored, an amount above 100% is cut to 1, the later of two saturation parts wins, and
    // hue and alpha have no effect here.
    const test_case cases[] = {
        {"s(50%) l(* 80%)", true, adjust_op::set, 0.5f, adjust_op::multiply, 0.8f},
        {"saturation(+ 10%) lightness(- 20%)", true, adjust_op::add, 0.1f, adjust_op::subtract, 0.2f},
        {"l(+ 20%)", false, adjust_op::none, 0, adjust_op::none, 0},
        {"l(/ 20%) s(30)", true, adjust_op::none, 0, adjust_op::none, 0},
        {"l(150%)", true, adjust_op::none, 0, adjust_op::set, 1.0f},
        {"s(10%) s(- 30%)", true, adjust_op::subtract, 0.3f, adjust_op::none, 0},
        {"hue(10%) alpha(50%)", true, adjust_op::none, 0, adjust_op::none, 0},
    };
    for (const test_case& c : cases) {
        scheme_rule rule;
        rule.foreground_adjust = text(c.adjust);
        // An adjustment is kept only for a rule that also has a background. The "l(+ 20%)" case
        // leaves the background out and expects both operators to stay at none.
        if (c.background)
            rule.background = text("#202020");
        rule_style style = resolve(rule, variables);
        EXPECT_EQ(style.saturation_op, c.saturation_op) << c.adjust;
        EXPECT_FLOAT_EQ(style.saturation_amount, c.saturation) << c.adjust;
        EXPECT_EQ(style.lightness_op, c.lightness_op) << c.adjust;
        EXPECT_FLOAT_EQ(style.lightness_amount, c.lightness) << c.adjust;
    }
}

TEST(scheme_values, font_style_words) {
    scheme_variables variables;
    struct test_case {
        const char* words;
        uint8_t bold;
        uint8_t italic;
        uint8_t glow;
        underline_kind underline;
    };
    // Where two underline words are given, the result is the later one. An unknown word and a
    // doubled space are skipped without spoiling the words around them.
    const test_case cases[] = {
        {"bold underline squiggly_underline", 1, 0, 0, underline_kind::squiggly},
        {"italic glow stippled_underline", 0, 1, 1, underline_kind::stippled},
        {"reset", 0, 0, 0, underline_kind::none},
        {"wavy  bold", 1, 0, 0, underline_kind::none},
    };
    for (const test_case& c : cases) {
        scheme_rule rule;
        rule.font_style = text(c.words);
        rule_style style = resolve(rule, variables);
        // Set even for "reset", whose other fields are zero. That is how a rule that clears the
        // font style differs from one that says nothing about it.
        EXPECT_EQ(style.font_style_set, 1) << c.words;
        EXPECT_EQ(style.bold, c.bold) << c.words;
        EXPECT_EQ(style.italic, c.italic) << c.words;
        EXPECT_EQ(style.glow, c.glow) << c.words;
        EXPECT_EQ(style.underline, c.underline) << c.words;
    }
    // Without a font_style text the flag stays 0, so such a rule leaves lower font styles in place
    // when rules are layered.
    EXPECT_EQ(resolve(scheme_rule{}, variables).font_style_set, 0);
}

TEST(scheme_values, rule_colours_and_implicit_selection_foreground) {
    scheme_variables variables;
    scheme_rule rule;
    rule.foreground = text("#00ff00");
    rule_style style = resolve(rule, variables, true);
    EXPECT_FLOAT_EQ(style.selection_foreground.g, 1) << "taken from the foreground";
    EXPECT_EQ(style.foreground_source.file, "Packages/A/Mono.velvane-color-scheme");
    // The zero-based line given by text() is carried over unchanged; one is added only when a
    // message is written.
    EXPECT_EQ(style.foreground_source.line, 2);
    EXPECT_FALSE(color_is_set(resolve(rule, variables, false).selection_foreground));

    // The green foreground is still set, so a blue result shows that the rule's own selection
    // colour comes before the implicit one.
    rule.selection_foreground = text("#0000ff");
    EXPECT_FLOAT_EQ(resolve(rule, variables, true).selection_foreground.b, 1) << "its own wins";

    test_support::log_capture log;
    scheme_rule missing;
    missing.foreground = text("var(unknown)");
    missing.background = text("#ff00ff00");
    // One log line is expected from two missing colours: the unknown variable is reported, the
    // background with zero alpha is not. The implicit selection foreground must not report the
    // same bad foreground a second time.
    style = resolve(missing, variables, true);
    EXPECT_FALSE(color_is_set(style.foreground));
    EXPECT_FALSE(color_is_set(style.background));
    EXPECT_EQ(log.lines().size(), 1u);
}
