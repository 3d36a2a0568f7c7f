// A colour scheme's globals: defaults, derived values, clamps, highlight options, diff
// placeholders, region rules and the CSS texts.
#include "render/color_math.h"
#include "text/syntax/schemes/apply_scheme_globals.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// These tests build a small colour scheme in memory, run apply_scheme_globals on it and check what
// ends up in the styler's globals and rule styles. The load helper fills one loaded bundle in a
// fixed order: diff placeholder rules, scheme rules, then the globals, because the derived values
// draw on the rules already present. Most expectations live in a table of named cases, each run on
// a fresh bundle, while variables, diff placeholders, region rules and integer parsing have tests
// of their own. Colours are compared per channel within 0.002, just over half an 8-bit step (0.5 /
// 255 = 0.00196), so rounding through hex text passes.
void expect_global_color(color actual, color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 2e-3) << what;
    EXPECT_NEAR(actual.g, expected.g, 2e-3) << what;
    EXPECT_NEAR(actual.b, expected.b, 2e-3) << what;
    EXPECT_NEAR(actual.a, expected.a, 2e-3) << what;
}

// The three objects apply_scheme_globals works on. A test that needs variables must add them
// before calling load, since load applies the globals as its last step.
struct loaded {
    SP<SelectorStyler> styler = make_sp<SelectorStyler>();
    scheme_document document;
    scheme_variables variables;
};

// As the loader does: placeholders first, then the scheme's rules, then the globals.
void load(loaded& l, const std::vector<std::pair<std::string, std::string>>& globals,
          const std::vector<std::pair<std::string, color>>& rules = {}) {
    // The order fixes the rule indices that the diff test relies on: 0 deleted, 1 deleted.char, 2
    // inserted, 3 inserted.char. They start with an empty style, so whatever the test later finds
    // in them was filled in by apply_scheme_globals.
    for (const char* scope : {"diff.deleted", "diff.deleted.char", "diff.inserted", "diff.inserted.char"})
        l.styler->add_rule(substring(scope), rule_style{});
    for (const auto& [key, text] : globals)
        l.document.globals[key] = scheme_value{text, "Packages/T/T.velvane-color-scheme", 0, 0};
    // Each rule goes in twice: the document gets the scope alone, the styler gets scope and
    // colour. A global derived from a rule's colour, such as accent, can therefore only have got
    // it from the styler.
    for (const auto& [scope, foreground] : rules) {
        scheme_rule rule;
        rule.scope.text = scope;
        l.document.rules.push_back(rule);
        rule_style style;
        style.foreground = foreground;
        l.styler->add_rule(substring(scope), style);
    }
    // This has to come last. It looks at the finished rule list, both to pick colours from it and
    // to see which region scopes the scheme already has.
    apply_scheme_globals(*l.styler, l.document, l.variables);
}

// Takes the colour by value, so the global passed in keeps its own alpha.
color with_alpha_for_test(color c, float alpha) {
    c.a = alpha;
    return c;
}

// The start of the built-in popup rule, which is expected straight after the block of colour
// variables.
const char* const default_popup_tail = "html { background-color: color(var(--background) blend(#fff 95%)); ";

} // namespace

// Checks a default-constructed scheme_globals without applying anything, so these values must come
// from the type's own initial state.
TEST(scheme_globals, unloaded_defaults_give_invisibles_a_visible_colour) {
    scheme_globals g;
    // With black on white, 0.35 * 0 + 0.65 * 1 = 0.65 in each channel.
    expect_global_color(g.invisibles, color{0.65f, 0.65f, 0.65f, 1}, "0.35 foreground over 0.65 background");
    expect_global_color(g.redish, color{1, 0, 0, 1}, "pure hue");
    // The colour passed to hsl_to_color carries hue, saturation and lightness in its r, g and b
    // members.
    expect_global_color(g.bluish, hsl_to_color(color{0.6f, 1, 0.5f, 1}), "pure hue");
    EXPECT_FALSE(color_is_set(g.inactive_selection_style.foreground));
    expect_global_color(g.find_area_style.background, color{1, 231 / 255.0f, 146 / 255.0f, 1}, "find area");
}

// Every case also gets a keyword rule in blue_rule, and sees the result through its check
// function. Defaults that a case does not mention are those of black text on white.
TEST(scheme_globals, globals_table) {
    // Deliberately no pure hue, so that an accent taken from this rule can be told from a built-in
    // blue.
    const color blue_rule{0.1f, 0.3f, 0.9f, 1};
    struct test_case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> globals;
        std::function<void(const loaded&)> check;
    };
    const test_case cases[] = {
        {"no globals",
         {},
         [&](const loaded& l) {
             const scheme_globals& g = l.styler->globals;
             expect_global_color(g.background, color{1, 1, 1, 1}, "background");
             expect_global_color(g.foreground, color{0, 0, 0, 1}, "foreground");
             expect_global_color(g.accent, blue_rule, "accent is the scheme's own blue");
             expect_global_color(g.shadow, color{0.5f, 0.5f, 0.5f, 1}, "shadow");
             expect_global_color(g.invisibles, color{0.65f, 0.65f, 0.65f, 1}, "invisibles");
             EXPECT_EQ(g.appearance, "light");
             // The first "} " closes the variable block, so the tail must begin two characters
             // later. If the tail were absent, find would give npos, which the right side cannot
             // equal, and the check would fail.
             EXPECT_EQ(g.popup_css.find(default_popup_tail), g.popup_css.find("} ") + 2);
             EXPECT_NE(g.phantom_css.find("background-color: #00000000"), std::string::npos);
             EXPECT_NE(g.sheet_css.find("html { background-color: color(var(--background)); "),
                       std::string::npos);
         }},
        {"half-transparent black background",
         {{"background", "#00000080"}},
         [](const loaded& l) {
             const scheme_globals& g = l.styler->globals;
             // The alpha is dropped, not blended: 50 % black laid over white would give a mid grey
             // here.
             expect_global_color(g.background, color{0, 0, 0, 1}, "opaque");
             expect_global_color(g.gutter, color{0, 0, 0, 1}, "gutter");
             // A dark background given by the scheme yields a shadow of 8, a light one such as
             // #eeeeee in the next case yields 5.
             EXPECT_EQ(g.shadow_width, 8);
             EXPECT_EQ(g.appearance, "dark");
         }},
        {"light background",
         {{"background", "#eeeeee"}},
         [](const loaded& l) { EXPECT_EQ(l.styler->globals.shadow_width, 5); }},
        {"selection on white",
         {{"background", "#ffffff"}, {"selection", "#3366cc"}},
         [](const loaded& l) {
             const scheme_globals& g = l.styler->globals;
             // #3366cc is 0.2, 0.4, 0.8. Halfway to the white background gives (0.2 + 1) / 2 =
             // 0.6, then 0.7 and 0.9.
             expect_global_color(g.inactive_selection_style.background, color{0.6f, 0.7f, 0.9f, 1},
                                 "inactive");
             expect_global_color(g.inactive_selection_border, color{0.6f, 0.7f, 0.9f, 1}, "inactive border");
             // Every channel times 0.75, which darkens the colour and keeps its hue: 0.2 becomes
             // 0.15, 0.4 becomes 0.3, 0.8 becomes 0.6.
             expect_global_color(g.selection_border, color{0.15f, 0.3f, 0.6f, 1}, "75 % of the value");
             expect_global_color(g.block_caret, color{0.2f, 0.4f, 0.8f, 1}, "block caret from the selection");
         }},
        {"square corner with radius",
         {{"block_caret_corner_style", "square"}, {"block_caret_corner_radius", "4"}},
         [](const loaded& l) {
             // The square style wins over an explicit radius: the 4 is discarded, so style and
             // radius never disagree.
             EXPECT_EQ(l.styler->globals.block_caret_corner_radius, 0);
             EXPECT_EQ(l.styler->globals.block_caret_corner_style, corner_style::square);
         }},
        {"radius clamps, zero squares",
         {{"block_caret_corner_radius", "25"},
          {"selection_corner_radius", "0"},
          {"selection_corner_style", "cut"}},
         [](const loaded& l) {
             // 25 is cut to the upper limit of 10 and the style stays round. For the selection the
             // rule works the other way: a radius of 0 turns the requested cut corner into a
             // square one.
             EXPECT_EQ(l.styler->globals.block_caret_corner_radius, 10);
             EXPECT_EQ(l.styler->globals.block_caret_corner_style, corner_style::round);
             EXPECT_EQ(l.styler->globals.selection_corner_radius, 0);
             EXPECT_EQ(l.styler->globals.selection_corner_style, corner_style::square);
         }},
        {"negative radius and an unknown corner word change nothing",
         {{"selection_corner_radius", "-2"}, {"selection_corner_style", "bevel"}},
         [](const loaded& l) {
             // A negative radius is ignored, not clamped to 0; clamping would also have made the
             // corner square. The default of 3 and the round style both survive.
             EXPECT_EQ(l.styler->globals.selection_corner_radius, 3);
             EXPECT_EQ(l.styler->globals.selection_corner_style, corner_style::round);
         }},
        {"border width clamps",
         {{"selection_border_width", "9"}},
         [](const loaded& l) { EXPECT_EQ(l.styler->globals.selection_border_width, 4); }},
        {"negative border width ignored",
         {{"selection_border_width", "-1"}},
         [](const loaded& l) { EXPECT_EQ(l.styler->globals.selection_border_width, 1); }},
        {"diff width out of range",
         {{"line_diff_width", "0"}, {"shadow_width", "-4"}},
         [](const loaded& l) {
             // Zero is outside the accepted range, so the default of 3 stays.
             EXPECT_EQ(l.styler->globals.line_diff_width, 3);
             // The negative width is ignored. No background is given in this case, so the 5 of the
             // light background case does not come into play and the default 8 remains.
             EXPECT_EQ(l.styler->globals.shadow_width, 8);
         }},
        {"diff width taken",
         {{"line_diff_width", "8"}, {"shadow_width", "40"}},
         [](const loaded& l) {
             EXPECT_EQ(l.styler->globals.line_diff_width, 8);
             // A width as large as 40 passes through unchanged, unlike the corner radius and the
             // border width, which are cut.
             EXPECT_EQ(l.styler->globals.shadow_width, 40);
         }},
        {"foreground derives gutter, rulers and guides",
         {{"foreground", "#000000"}, {"caret", "#ff0000"}},
         [](const loaded& l) {
             // Black over white makes the shares easy to read: a grey of x means 1 - x of
             // foreground. So the gutter foreground takes 50 %, its highlight 85 %, rulers 25 %,
             // guides 15 % and stack guides 35 %.
             const scheme_globals& g = l.styler->globals;
             expect_global_color(g.gutter_foreground, color{0.5f, 0.5f, 0.5f, 1}, "gutter foreground");
             expect_global_color(g.gutter_foreground_highlight, color{0.15f, 0.15f, 0.15f, 1}, "highlighted");
             expect_global_color(g.rulers, color{0.75f, 0.75f, 0.75f, 1}, "rulers");
             expect_global_color(g.guide, color{0.85f, 0.85f, 0.85f, 1}, "guide");
             expect_global_color(g.stack_guide, color{0.65f, 0.65f, 0.65f, 1}, "stack guide");
             expect_global_color(g.block_caret_border, color{1, 0, 0, 0.5f}, "caret with half alpha");
             // Red over white keeps r at 1 and shows the caret's share in the other two channels:
             // 0.5 here is half, 0.25 below is 75 % and 0.35 is 65 %.
             expect_global_color(g.minimap_border, color{1, 0.5f, 0.5f, 1}, "minimap border");
             expect_global_color(g.highlight_style.background, color{1, 0.25f, 0.25f, 1}, "highlight");
             // The same blend as the highlight, but carrying an alpha of 0.3 in addition.
             expect_global_color(g.find_area_style.foreground, color{1, 0.25f, 0.25f, 0.3f}, "find area");
             expect_global_color(g.brackets_style.base_foreground, color{1, 0.35f, 0.35f, 1},
                                 "brackets underline colour");
         }},
        {"unreadable laid-over colour gives the background",
         {{"background", "#102030"}, {"misspelling", "nonsense"}},
         [](const loaded& l) {
             // A value that cannot be parsed lays nothing over the background, so the result
             // equals it instead of falling back to a default misspelling colour.
             expect_global_color(l.styler->globals.misspelling, l.styler->globals.background, "misspelling");
         }},
        {"brackets options with underline only",
         {{"brackets_options", "underline"}, {"brackets_foreground", "#00ff00"}},
         [](const loaded& l) {
             const scope_style& s = l.styler->globals.brackets_style;
             // With underline alone the text keeps its own colour, so foreground stays unset and
             // the green is kept in base_foreground.
             EXPECT_FALSE(color_is_set(s.foreground));
             expect_global_color(s.base_foreground, color{0, 1, 0, 1}, "base");
             EXPECT_EQ(s.underline, underline_kind::underline);
         }},
        {"brackets options bold and underline; tags stippled",
         {{"brackets_options", "bold underline"},
          {"brackets_foreground", "#00ff00"},
          {"tags_options", "glow"}},
         [](const loaded& l) {
             const scheme_globals& g = l.styler->globals;
             // Adding bold makes the brackets text itself take the colour, in contrast to the case
             // above.
             expect_global_color(g.brackets_style.foreground, color{0, 1, 0, 1}, "foreground takes the base");
             EXPECT_EQ(g.brackets_style.bold, 1);
             EXPECT_EQ(g.tags_style.underline, underline_kind::none) << "options clear the underline";
             // Given no options of its own in this case, bracket contents keep the default
             // underline that tags lost by having options without one.
             EXPECT_EQ(g.bracket_contents_style.underline, underline_kind::underline);
         }},
        {"popup css without phantom css",
         {{"popup_css", "a { color: red; }"}},
         [](const loaded& l) {
             const scheme_globals& g = l.styler->globals;
             // Without a phantom_css of its own, the scheme's popup_css serves for both.
             EXPECT_EQ(g.popup_css, g.phantom_css);
             // 17 is the length of the scheme's text, which must close the combined CSS. Both have
             // to be changed together, and a CSS text shorter than that would make substr throw.
             EXPECT_EQ(g.popup_css.substr(g.popup_css.size() - 17), "a { color: red; }");
         }},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bundle for every case; a shared one would carry globals and rules over into the
        // next.
        loaded l;
        load(l, c.globals, {{"keyword", blue_rule}});
        c.check(l);
    }
}

TEST(scheme_globals, named_colours_from_variables_and_the_css_block) {
    loaded l;
    // The names are stored with their leading dashes. ASSERT stops the test here, as the colours
    // below mean nothing without the variables.
    ASSERT_TRUE(l.variables.add("--redish", "#ff0000"));
    ASSERT_TRUE(l.variables.add("--greenish", "rgb(0, 128, 0)"));
    // The string rule is a reddish colour that could pass for redish, so the check below shows
    // that the variable takes precedence.
    load(l, {{"background", "#ffffff"}, {"foreground", "#000000"}}, {{"string", color{0.9f, 0.1f, 0.2f, 1}}});
    const scheme_globals& g = l.styler->globals;
    expect_global_color(g.redish, color{1, 0, 0, 1}, "from the variable, not the rule");
    // rfind with position 0 is a prefix test: the variable block must open the CSS, in exactly
    // this order.
    EXPECT_EQ(g.popup_css.rfind("html { --background: #ffffff; --foreground: #000000; --accent: ", 0), 0u);
    EXPECT_NE(g.popup_css.find("; --redish: #ff0000; --orangish: "), std::string::npos);
    // Colours are written as hex whatever notation they came in: rgb(0, 128, 0) becomes #008000,
    // as 128 is 0x80.
    EXPECT_NE(g.sheet_css.find("--greenish: #008000; "), std::string::npos);
    // Greenish is opaque here, so nothing of the gutter shows through and the result is greenish
    // itself.
    expect_global_color(g.line_diff_added, color{0, 128 / 255.0f, 0, 1}, "greenish over the gutter");
}

TEST(scheme_globals, diff_placeholders_follow_the_background) {
    for (const char* background : {"#202020", "#f0f0f0"}) {
        SCOPED_TRACE(background);
        loaded l;
        load(l, {{"background", background}});
        // The character after the hash tells the two backgrounds apart: '2' for #202020, 'f' for
        // #f0f0f0.
        const bool dark = background[1] == '2';
        const std::vector<rule_style>& rules = l.styler->rule_styles;
        // Index 0 is diff.deleted and index 3 diff.inserted.char, from the order in load.
        // Whole-line rules take the hue at alpha 0.15, changed characters at 0.3.
        expect_global_color(rules[0].background, with_alpha_for_test(l.styler->globals.redish, 0.15f),
                            "deleted");
        expect_global_color(rules[3].background, with_alpha_for_test(l.styler->globals.greenish, 0.3f),
                            "inserted char");
        // Text moves away from its background: lighter on dark, darker on light. The amounts
        // differ too, with 0.1 added on dark against 0.3 subtracted on light for deleted
        // characters.
        EXPECT_EQ(rules[1].lightness_op, dark ? adjust_op::add : adjust_op::subtract);
        EXPECT_FLOAT_EQ(rules[1].lightness_amount, dark ? 0.1f : 0.3f);
        EXPECT_FLOAT_EQ(rules[2].lightness_amount, dark ? 0.05f : 0.2f);
    }
}

TEST(scheme_globals, region_rules_except_the_scheme_own) {
    loaded l;
    load(l, {{"selection", "#000000"}}, {{"region.redish", color{0.5f, 0, 0, 1}}});
    // Four placeholders, the scheme's own region.redish and seven generated rules make 12.
    // Generating region.redish as well would make 13.
    ASSERT_EQ(l.styler->rule_count(), 4u + 1u + 7u);
    const scope_style* own = l.styler->resolve(substring("region.redish"));
    expect_global_color(own->foreground, color{0.5f, 0, 0, 1}, "the scheme's rule stays");
    const scope_style* blue = l.styler->resolve(substring("region.bluish"));
    expect_global_color(blue->foreground, l.styler->globals.bluish, "generated");
    // At 0.5 the order of the two colours does not matter. The second is the black selection set
    // above, so each channel of bluish is halved.
    color half = color_lerp(0.5f, l.styler->globals.bluish, color{0, 0, 0, 1});
    expect_global_color(blue->background, half, "halfway to the selection");
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and text without digits gives 0. Values beyond 32 bits stop at the nearest limit instead of
// wrapping: 99999999999 gives 2147483647.
TEST(scheme_globals, integers) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12},
        {"  -3x", -3},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_scheme_integer(text), expected) << text;
}
