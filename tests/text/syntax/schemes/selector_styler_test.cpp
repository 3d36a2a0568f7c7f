// Layering of scheme rules into resolved styles, their sharing, the per-view cache and the
// nearest rule colour.
#include "core/memory/memory_arena.h"
#include "render/color_math.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/syntax/schemes/selector_styler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const color red{1, 0, 0, 1};
const color blue{0, 0, 1, 1};
const color green{0, 1, 0, 1};
const color black{0, 0, 0, 1};
// Used both as a rule's background and as the scheme's own, to tell apart a background that is
// kept and one that is unset for being equal to the scheme's.
const color dark{0.1f, 0.1f, 0.1f, 1};
const color grey{0.5f, 0.5f, 0.5f, 1};

SP<foreground_palette> shared_palette() {
    // One static object, so that a test can compare pointers to see whether a style still holds
    // the rule's palette or a copy. Entry i has i in bits 16 to 23, which makes the entries
    // differ: entry 0x80 is 0xFF800040.
    static SP<foreground_palette> palette = [] {
        SP<foreground_palette> p = make_sp<foreground_palette>();
        for (uint32_t i = 0; i < 256; ++i)
            p->entries[i] = rgba8{0xFF000000u | (i << 16) | 0x40};
        return p;
    }();
    return palette;
}

// A list of these keeps the order in which rules are added, which decides between rules of equal
// score.
struct rule {
    const char* selector;
    rule_style style;
};

// Sets nothing but the foreground, so when layered it leaves backgrounds and font styles of other
// rules alone.
rule_style fg(color c) {
    rule_style s;
    s.foreground = c;
    return s;
}

// Takes and returns the style by value, so these helpers can be nested to build one rule without
// changing a shared one.
rule_style with_bg(rule_style s, color background) {
    s.background = background;
    return s;
}

// The operator and the amount are written as a pair, for lightness when the flag is true and for
// saturation otherwise. The other pair keeps its defaults.
rule_style with_adjust(rule_style s, bool lightness, adjust_op op, float amount) {
    (lightness ? s.lightness_op : s.saturation_op) = op;
    (lightness ? s.lightness_amount : s.saturation_amount) = amount;
    return s;
}

rule_style font(uint8_t bold, uint8_t italic, underline_kind underline) {
    rule_style s;
    // Without this flag the zeros below would mean "not given". With it, font(0, 0,
    // underline_kind::none) acts as a reset that clears lower font styles.
    s.font_style_set = 1;
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    return s;
}

// The foreground stays unset, so the plain colour of a weaker rule still shows in the resolved
// style next to the palette.
rule_style palette_only() {
    rule_style s;
    s.palette = shared_palette();
    return s;
}

// The tolerance of 0.001 is smaller than one 8-bit step, about 0.0039. It therefore tells 0.5 from
// 128/255 = 0.50196, which matters where a colour must not have been quantised.
void expect_color(color actual, color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-3) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-3) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-3) << what;
}

// An omitted scheme_background leaves the global background at a default color. Rules go in by
// list order, so the position in a test table is the order the styler sees.
SP<SelectorStyler> make_styler(const std::vector<rule>& rules, color scheme_background = {}) {
    SP<SelectorStyler> styler = make_sp<SelectorStyler>();
    styler->globals.background = scheme_background;
    for (const rule& r : rules)
        styler->add_rule(substring(r.selector), r.style);
    return styler;
}

} // namespace

TEST(selector_styler, layers_matching_rules_by_score_then_order) {
    // Hue 0, saturation 0.8 and lightness 0.5. Adding 0.5 would make the saturation 1.3; held at 1
    // it gives exactly red, the colour the clamping case expects.
    color saturated = hsl_to_color(color{0.0f, 0.8f, 0.5f, 1});
    struct test_case {
        const char* name;
        std::vector<rule> rules;
        color scheme_background;
        const char* path;
        color foreground;
        color background;
        bool palette;
        uint8_t bold;
        underline_kind underline;
    };
    // In the adjustment cases the lightness is set to 0, so the foreground shows what happened:
    // black means the adjustment was applied, grey that it was not. The selector "source.c" scores
    // higher than "source", which lets a case put a strong rule before a weak one and so separate
    // score from order.
    const test_case cases[] = {
        {"nothing matches: opaque black, no background",
         {{"string", fg(red)}},
         {},
         "source.c",
         black,
         {},
         false,
         0,
         underline_kind::none},
        {"equal scores: the later rule wins",
         {{"source", fg(red)}, {"source", fg(blue)}},
         {},
         "source.c",
         blue,
         {},
         false,
         0,
         underline_kind::none},
        {"a higher score wins over a later rule",
         {{"source.c", fg(red)}, {"source", fg(blue)}},
         {},
         "source.c",
         red,
         {},
         false,
         0,
         underline_kind::none},
        {"a later background without adjustment cancels an earlier one",
         {{"source", with_adjust(with_bg(fg(grey), blue), true, adjust_op::set, 0.0f)},
          {"source.c", with_bg(rule_style{}, green)}},
         {},
         "source.c",
         grey,
         green,
         false,
         0,
         underline_kind::none},
        {"a background equal to the scheme's is unset, its adjustment kept",
         {{"source", with_adjust(with_bg(fg(grey), dark), true, adjust_op::set, 0.0f)}},
         dark,
         "source.c",
         black,
         {},
         false,
         0,
         underline_kind::none},
        {"an adjustment without background does nothing",
         {{"source", with_adjust(fg(grey), true, adjust_op::set, 0.0f)}},
         {},
         "source.c",
         grey,
         {},
         false,
         0,
         underline_kind::none},
        {"adding to saturation clamps at 1",
         {{"source", with_adjust(with_bg(fg(saturated), dark), false, adjust_op::add, 0.5f)}},
         {},
         "source.c",
         red,
         dark,
         false,
         0,
         underline_kind::none},
        {"a palette then a stronger plain foreground: no palette",
         {{"source", palette_only()}, {"source.c", fg(blue)}},
         {},
         "source.c",
         blue,
         {},
         false,
         0,
         underline_kind::none},
        {"a plain foreground then a stronger palette: the palette stays",
         {{"source", fg(blue)}, {"source.c", palette_only()}},
         {},
         "source.c",
         blue,
         {},
         true,
         0,
         underline_kind::none},
        {"font styles layer as a whole",
         {{"source", font(1, 1, underline_kind::stippled)}},
         {},
         "source.c",
         black,
         {},
         false,
         1,
         underline_kind::stippled},
        {"a reset clears lower font styles",
         {{"source", font(1, 1, underline_kind::squiggly)}, {"source.c", font(0, 0, underline_kind::none)}},
         {},
         "source.c",
         black,
         {},
         false,
         0,
         underline_kind::none},
        {"an outer scope matches through the path",
         {{"string", fg(red)}},
         {},
         "source.c string.quoted",
         red,
         {},
         false,
         0,
         underline_kind::none},
    };
    for (const test_case& c : cases) {
        // A fresh styler for each case, held in scope while the raw style pointer from resolve is
        // read.
        SP<SelectorStyler> styler = make_styler(c.rules, c.scheme_background);
        const scope_style* style = styler->resolve(substring(c.path));
        // Stops the test on null, since the checks below read through the pointer.
        ASSERT_NE(style, nullptr) << c.name;
        expect_color(style->foreground, c.foreground, c.name);
        expect_color(style->background, c.background, c.name);
        EXPECT_EQ(style->palette != nullptr, c.palette) << c.name;
        EXPECT_EQ(style->bold, c.bold) << c.name;
        EXPECT_EQ(style->underline, c.underline) << c.name;
    }
}

TEST(selector_styler, adjustment_keeps_the_base_foreground_and_copies_the_palette) {
    // Grey has lightness 0.5, halved to 0.25. As an 8-bit value that is 63.75, rounded to 64, and
    // 64/255 gives the 0.251 expected below.
    rule_style style = with_adjust(with_bg(fg(grey), blue), true, adjust_op::multiply, 0.5f);
    rule_style with_palette = with_adjust(with_bg(palette_only(), blue), true, adjust_op::set, 1.0f);
    SP<SelectorStyler> styler = make_styler({{"source", style}, {"string", with_palette}});

    const scope_style* adjusted = styler->resolve(substring("source.c"));
    expect_color(adjusted->foreground, color{0.251f, 0.251f, 0.251f, 1}, "lightness halved, quantised");
    // Still the exact 0.5 from before the adjustment, neither darkened nor rounded to 8 bits.
    expect_color(adjusted->base_foreground, grey, "underline colour");

    const scope_style* lit = styler->resolve(substring("string"));
    ASSERT_TRUE(lit->palette);
    // Adjusting must work on a copy, because the rule's palette is shared by other styles that may
    // have a different adjustment or none.
    EXPECT_NE(lit->palette.get(), shared_palette().get());
    // Lightness 1 turns any hue into white, so entry 0x80 becomes 0xFFFFFFFF while its alpha stays
    // full.
    EXPECT_EQ(lit->palette->entries[0x80], (rgba8{0xFFFFFFFFu}));
    EXPECT_EQ(shared_palette()->entries[0x80], (rgba8{0xFF800040u})) << "the rule's palette is left alone";
}

TEST(selector_styler, equal_layerings_share_one_style_whatever_their_source) {
    rule_style from_a = fg(red);
    from_a.foreground_source = {"a.json", 3, 4};
    rule_style from_b = fg(red);
    from_b.foreground_source = {"b.json", 7, 1};
    SP<SelectorStyler> styler = make_styler({{"string", from_a}, {"comment", from_b}, {"keyword", fg(blue)}});

    // Resolved before the comment scope, so this layering is the one that gets stored. The later,
    // equal one is given the same record and with it the position in a.json.
    const scope_style* string_style = styler->resolve(substring("source string"));
    const scope_style* comment_style = styler->resolve(substring("source comment"));
    // Compares addresses, not contents: the source position takes no part in deciding whether two
    // styles are equal.
    EXPECT_EQ(string_style, comment_style);
    EXPECT_EQ(comment_style->foreground_source.file, "a.json") << "the first stored keeps its source";
    EXPECT_EQ(comment_style->foreground_source.line, 3);
    EXPECT_NE(styler->resolve(substring("keyword")), string_style);
    // Neither path matches a rule, so both end in the same style made of defaults, and that one is
    // shared too.
    EXPECT_EQ(styler->resolve(substring("source")), styler->resolve(substring("text")));
}

TEST(styler, resolves_each_scope_once_per_view_and_shares_the_records) {
    SP<SelectorStyler> shared = make_styler({{"string", fg(red)}});
    memory_arena arena(4096, 4096);
    // Both names come from one table, and the same pointers are handed to both views. The arena
    // and the table are declared before the views and so outlive them.
    scope_name_table names(arena);
    const scope_name* plain = names.intern(substring("source.c"));
    const scope_name* quoted = names.intern(substring("source.c string.quoted"));

    SP<Styler> first = make_sp<Styler>(shared);
    SP<Styler> second = make_sp<Styler>(shared);
    const scope_style* style = first->style_for_scope(quoted);
    // Together with the call above this makes ten lookups on the first view, yet the shared styler
    // resolves only twice: once for each scope, whether or not a rule matched it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->style_for_scope(quoted), style);
        EXPECT_EQ(first->style_for_scope(plain), first->style_for_scope(plain));
    }
    EXPECT_EQ(shared->resolve_count(), 2u);
    // The second view has a cache of its own and must ask the shared styler again, which raises
    // the count to 3. The answer is the same record, as an equal style is already stored.
    EXPECT_EQ(second->style_for_scope(quoted), style);
    EXPECT_EQ(shared->resolve_count(), 3u);
    expect_color(style->foreground, red, "string");
}

TEST(selector_styler, nearest_rule_colour) {
    color orange{1, 0.5f, 0, 1};
    // Alpha takes no part in the distance.
    color half_red{1, 0, 0, 0.5f};
    struct test_case {
        const char* name;
        std::vector<color> foregrounds;
        color target;
        color expected;
    };
    // Red differs from orange by 0.5 in green alone, while blue differs by a full 1 in both red
    // and blue. Red at half alpha and opaque red are equally near, so the first in rule order is
    // kept: a later colour has to be strictly nearer to replace it.
    const test_case cases[] = {
        {"no rules: the target itself", {}, orange, orange},
        {"the nearest hue", {blue, red, green}, orange, red},
        {"the first of equally near colours", {half_red, red}, orange, half_red},
        {"nothing nearer than the start: the target", {black}, orange, orange},
        {"a rule without foreground is no candidate", {color{}}, red, red},
    };
    for (const test_case& c : cases) {
        // The selectors can be identical because no scope is resolved here; the search looks at
        // the rules' own foregrounds.
        std::vector<rule> rules;
        for (color f : c.foregrounds)
            rules.push_back({"source", fg(f)});
        SP<SelectorStyler> styler = make_styler(rules);
        expect_color(styler->nearest_rule_colour(c.target), c.expected, c.name);
    }
}
