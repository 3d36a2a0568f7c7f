/*
 * Feeds small theme texts through parsing and load_from_values, then checks the compiled theme,
 * the error list and the log. Most tests go through compile_one or compile_levels, which build
 * levels of parsed files and return the theme together with its errors. The table-driven tests
 * compare two text dumps, one of the theme and one of the errors, so wording, order and positions
 * are all part of the expectation. A palette, where one is needed, is set after compiling, because
 * live colours are worked out against it when they are read. The later tests cover staleness,
 * level order, odd input, logging and texture readiness.
 */
#include "ui/resources/theme/compile/theme_compiler.h"

#include "core/json/json_reader.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/theme_dump.h"
#include "ui/resources/theme/compiled_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::dump_errors;
using test_support::dump_theme;

// One input file as a test writes it. The path is what error locations and source_paths show, so
// expected texts must repeat it exactly.
struct file_text {
    const char* path;
    // Null for a file that could not be read.
    const char* text;
};

// Turns test text into a JSON value. Null text gives a default value, which stands for a file with
// no content to compile. Bad JSON fails the test but does not stop it, and the message carries the
// text, so a typing slip in a test theme can be told from a compiler failure.
value parsed(const char* text) {
    if (!text)
        return value();
    json_parse_result result = parse_json(substring(text));
    EXPECT_TRUE(result.ok()) << text;
    // The document is a member of a local, and returning a member does not move it implicitly, so
    // the move is spelled out.
    return std::move(result.document);
}

// What one compile leaves behind. The theme is created with the struct, so compile_levels can fill
// it in place.
struct compiled {
    SP<compiled_theme> theme = make_sp<compiled_theme>();
    std::vector<load_error> errors;
};

// Levels nearest first, as the theme loader hands them over.
compiled compile_levels(const std::vector<std::vector<file_text>>& texts, const settings& current) {
    // The outer order is the caller's, nearest level first, and files within a level keep their
    // order too. Both orders decide which rules and variables win.
    std::vector<theme_level> levels;
    for (const auto& level_texts : texts) {
        // The reference stays valid through the inner loop because levels grows only when the next
        // outer round begins.
        theme_level& level = levels.emplace_back();
        for (const file_text& file : level_texts)
            level.push_back({file.path, parsed(file.text)});
    }
    compiled out;
    // Takes one pending count before loading. load_from_values gives it back, as the keyframe
    // texture test shows by expecting pending() to be 0 after the same two calls.
    out.theme->add_pending();
    load_from_values(*out.theme, levels, current, out.errors);
    return out;
}

// Compiles a single level holding a single file. Its fixed name is why expected errors read
// "t.velvane-theme:line:column".
compiled compile_one(const char* text, const settings& current) {
    return compile_levels({{{"t.velvane-theme", text}}}, current);
}

// "on" true, "mode" "dark"; "off" absent.
SP<settings> test_settings() {
    // Each call builds a fresh object, so a test may change its settings without affecting another
    // test.
    SP<settings> s = make_sp<settings>();
    s->set("on", value(true));
    s->set("mode", value("dark"));
    return s;
}

// The temporary settings live until the end of the full expression, so the reference passed on is
// valid for the whole compile. The result must not be expected to keep them alive.
compiled compile_one(const char* text) {
    return compile_one(text, *test_settings());
}

// Packs red into the lowest byte and alpha into the highest: rgba(0x33, 0x66, 0xcc) gives
// 0xffcc6633. Components must stay within 0 to 255, since a larger one would spill into the next
// channel. Unsigned parameters keep the shift of alpha by 24 well defined.
rgba8 rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return {r | g << 8 | b << 16 | a << 24};
}

// Accent #3366cc, background #202020, the rest unset.
theme_palette test_palette() {
    // Value initialisation zeroes the entries not set below. The dumps rely on that: a zero entry
    // gets no "variable --name" line and reads as [0, 0, 0, 0].
    theme_palette p{};
    p[2] = rgba(0x33, 0x66, 0xcc);
    p[1] = rgba(0x20, 0x20, 0x20);
    return p;
}

// One table row: a name for failure messages, the theme text, and the exact dumps expected. An
// empty errors string means that the compile must report nothing.
struct golden_case {
    const char* name;
    const char* text;
    const char* dump;
    const char* errors;
};

// With a palette, so that the dump shows what live values give.
void expect_golden(const golden_case& c, bool with_palette = false) {
    // Rows of a table share the assertions below, so the trace adds the row's name to a failure
    // message.
    SCOPED_TRACE(c.name);
    compiled out = compile_one(c.text);
    if (with_palette)
        out.theme->set_palette(test_palette());
    // Both comparisons are non-fatal, so a wrong error list still lets the theme dump be compared
    // and shown.
    EXPECT_EQ(dump_errors(out.errors), c.errors);
    EXPECT_EQ(dump_theme(*out.theme), c.dump);
}

// Errors are given as 1-based line and column. A value of the wrong kind is placed at that value:
// in {"variables": [1] the bracket is the 15th character, hence 1:15. Something absent is placed
// at the object that lacks it, so a rule without "class" is reported at its opening brace. A blank
// class or one that is not a string counts as absent and is placed the same way.
TEST(theme_compiler, reports_each_compile_error_where_it_stands_and_skips_only_the_offender) {
    // The rows also fix how far an error reaches. Bad settings or platforms elements give one
    // error per rule at the first bad one, yet the good elements still count: "!off" after two
    // numbers is still read and recorded. A rule naming "linux" stays while rules naming only
    // "osx" or "windows" go, so these texts describe a Linux build. With "keyframes": 3 and
    // "frame_time": 0 only the keyframes error appears, because the frame time is no longer looked
    // at.
    const golden_case cases[] = {
        {"variables that are not an object", R"({"variables": [1], "rules": [{"class": "a", "x": 1}]})",
         "rule a\n  plain x = 1\nindex: a#0\n", "\"variables\" must be an object in t.velvane-theme:1:15\n"},
        {"an object without rules", R"({"variables": {"v": "#fff"}})", "index:\nvariable v = #ffffff\n",
         "must be an array or an object with a \"rules\" key in t.velvane-theme:1:1\n"},
        {"rules that are not an array", R"({"rules": {"class": "a"}})", "index:\n",
         "must be an array or an object with a \"rules\" key in t.velvane-theme:1:11\n"},
        {"a file that is a plain value", "17", "index:\n",
         "must be an array or an object with a \"rules\" key in t.velvane-theme:1:1\n"},
        {"a rule that is not an object", "[\n  \"a\",\n  {\"class\": \"b\"}\n]", "rule b\nindex: b#0\n",
         "rules must be an object in t.velvane-theme:2:3\n"},
        {"a rule without class", R"([{"x": 1}, {"class": "  ", "x": 2}, {"class": 3}, {"class": "c"}])",
         "rule c\nindex: c#0\n",
         "\"class\" is required in t.velvane-theme:1:2\n"
         "\"class\" is required in t.velvane-theme:1:12\n"
         "\"class\" is required in t.velvane-theme:1:37\n"},
        {"attributes that are not an array", R"([{"class": "a", "attributes": "hover"}])",
         "rule a\nindex: a#0\n", "\"attributes\" must be a vector in t.velvane-theme:1:31\n"},
        {"attribute values that are not strings, and unknown names",
         R"([{"class": "a", "attributes": ["hover", 7, "!selected", "bogus", "!", "Hover"]}])",
         "rule a +hover -selected\nindex: a#0\n",
         "attribute values must be strings in t.velvane-theme:1:41\n"
         "unknown attribute value in t.velvane-theme:1:57\n"
         "unknown attribute value in t.velvane-theme:1:66\n"
         "unknown attribute value in t.velvane-theme:1:71\n"},
        {"parents that are not an array, and parent elements that are not objects",
         R"([{"class": "a", "parents": {"class": "p"}},
             {"class": "b", "parents": [{"class": " p  q ", "attributes": ["selected", 1]}, "p", {}]}])",
         "rule a\nrule b\n  parent p q +selected\n  parent *\nindex: a#0 b#1\n",
         "\"parents\" must be an array in t.velvane-theme:1:28\n"
         "attribute values must be strings in t.velvane-theme:2:88\n"
         "selector must be an object in t.velvane-theme:2:93\n"},
        {"settings arrays with other elements, reported once per rule",
         R"([{"class": "a", "settings": ["on", 1, 2, "!off"]}])",
         "rule a\nindex: a#0\n"
         "setting off = false\nsetting on = true\n",
         "\"settings\" must be an array of strings in t.velvane-theme:1:36\n"},
        {"settings objects with bad expected values, reported once per rule",
         R"([{"class": "a", "settings": {"n": 1, "o": null, "on": true}}])",
         "rule a\nindex: a#0\nsetting on = true\n",
         "\"settings\" object values must be a bool, a string or an array of strings in "
         "t.velvane-theme:1:35\n"},
        {"settings of another kind keep the rule", R"([{"class": "a", "settings": "on"}])",
         "rule a\nindex: a#0\n",
         "\"settings\" must be an array of strings, or an object in t.velvane-theme:1:29\n"},
        {"platforms with other elements, reported once per rule",
         R"([{"class": "a", "platforms": [1, "linux", 2]}, {"class": "b", "platforms": ["osx", 3]}])",
         "rule a\nindex: a#0\n",
         "\"platforms\" must be an array of strings in t.velvane-theme:1:31\n"
         "\"platforms\" must be an array of strings in t.velvane-theme:1:84\n"},
        {"platforms that are not an array keep the rule",
         R"([{"class": "a", "platforms": "windows"}, {"class": "b", "platforms": ["windows"]}])",
         "rule a\nindex: a#0\n", "\"platforms\" must be an array in t.velvane-theme:1:30\n"},
        {"keyframes missing or empty",
         R"([{"class": "a", "x": {"keyframes": []}, "y": {"keyframes": 3, "frame_time": 0}, "z": 1}])",
         "rule a\n  plain z = 1\nindex: a#0\n",
         "\"keyframes\" are required in t.velvane-theme:1:36\n"
         "\"keyframes\" are required in t.velvane-theme:1:60\n"},
        {"a frame time of zero or less",
         R"([{"class": "a", "x": {"keyframes": [1], "frame_time": 0}, "y": {"keyframes": [1], "frame_time": -1}}])",
         "rule a\nindex: a#0\n",
         "\"frame_time\" must be greater than 0 in t.velvane-theme:1:55\n"
         "\"frame_time\" must be greater than 0 in t.velvane-theme:1:97\n"},
        {"animated values without target or speed",
         R"([{"class": "a", "x": {"target": 1}, "y": {"speed": 1}, "z": {}}])", "rule a\nindex: a#0\n",
         "animated properties must have both \"target\" and \"speed\" specified in t.velvane-theme:1:22\n"
         "animated properties must have both \"target\" and \"speed\" specified in t.velvane-theme:1:42\n"
         "animated properties must have both \"target\" and \"speed\" specified in t.velvane-theme:1:61\n"},
        {"a reference to an undefined variable keeps the text",
         R"~({"variables": {"v": "var(w)"}, "rules": [{"class": "a", "x": "var(nope)", "y": "var(v)"}]})~",
         "rule a\n  plain x = \"var(nope)\"\n  plain y = \"var(w)\"\nindex: a#0\nvariable v = unresolved\n",
         "the variable \"nope\" is not defined in t.velvane-theme:1:62\n"
         "the variable \"w\" is not defined in t.velvane-theme:1:21\n"},
    };
    // Runs without a palette, so no "variable --accent" or "variable --background" lines belong in
    // these dumps.
    for (const golden_case& c : cases)
        expect_golden(c);
}

// Shows which kind each value becomes. Plain values are fixed at compile time, while computed ones
// depend on the palette and show their source followed by the present result. In a dump the plain
// properties come before the computed ones, and each kind is in name order whatever the order in
// the text, so a new expectation has to be sorted the same way.
TEST(theme_compiler, compiles_each_value_form) {
    // Worked numbers for accent (51, 102, 204): alpha 0.5 is 127.5, rounded to 128. Blending half
    // white gives (51 + 255) / 2 = 153 for red. Full grayscale keeps the HSL lightness, (204 + 51)
    // / 2 = 127.5, hence 128 in each channel. For "l(+ 10%)" on (1, 2, 3), lightness 2 rises by
    // 25.5 to 27.5, and the saturation of one half spreads the channels to 13.75, 27.5 and 41.25,
    // shown as 14, 28 and 41.
    const golden_case cases[] = {
        {"keyframes: texture paths become textures, frame time and loop as given",
         R"([{"class": "a", "layer0.texture": {"keyframes": ["a.png", "", "b.png"], "frame_time": 0.08},
              "layer0.opacity": {"keyframes": [0, 0.5], "loop": false},
              "layer1.opacity": {"keyframes": [1], "loop": "no", "frame_time": "slow"}}])",
         "rule a\n"
         "  keyframed layer0.opacity every 0.0333333 once: 0 0.5\n"
         "  keyframed layer0.texture every 0.08 loop: texture res://Packages/a.png no texture texture "
         "res://Packages/b.png\n"
         "  keyframed layer1.opacity every 0.0333333 loop: 1\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"animations: smoothstep only when named exactly; a speed that is no number is 0",
         R"([{"class": "a", "layer0.opacity": {"target": 0.9, "speed": 5, "interpolation": "smoothstep"},
              "layer1.opacity": {"target": [1, 2], "speed": "fast", "interpolation": "SmoothStep"}}])",
         "rule a\n"
         "  animated layer0.opacity -> 0.9 speed 5 smoothstep\n"
         "  animated layer1.opacity -> [1, 2] speed 0 linear\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"live palette colours by reference; an unset entry is 0 however it is adjusted",
         R"~([{"class": "a", "fg": "var(--accent)", "unset": "var(--redish)", "unset_alpha": ["redish", 0.5],
              "unset_blend": ["redish", 255, 255, 255, 0.5], "unset_gray": ["redish", "grayscale", 50]}])~",
         "rule a\n"
         "  computed fg palette \"var(--accent)\" = [51, 102, 204, 255]\n"
         "  computed unset palette \"var(--redish)\" = [0, 0, 0, 0]\n"
         "  computed unset_alpha palette [\"redish\", 0.5] = [0, 0, 0, 0]\n"
         "  computed unset_blend palette [\"redish\", 255, 255, 255, 0.5] = [0, 0, 0, 0]\n"
         "  computed unset_gray palette [\"redish\", \"grayscale\", 50] = [0, 0, 0, 0]\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"live palette colours by array, and arrays of other shapes kept as they are",
         R"([{"class": "a", "alpha": ["accent", 0.5], "alpha_out_of_range": ["accent", 2],
              "gray": ["accent", "grayscale", 100], "gray_not_whole": ["accent", "grayscale", 50.5],
              "blend_rgb": ["accent", 255, 255, 255, 0.5], "blend_hsl": ["accent", "hsl", 0, 100, 50, 0.25],
              "blend_no_color": ["accent", "hsv", 0, 100, 50, 0.25],
              "four": ["accent", 1, 2, 3], "three": ["accent", "x", 3], "seven": ["accent", 1, 2, 3, 4, 5, 6],
              "not_palette": ["nope", 0.5]}])",
         "rule a\n"
         "  plain four = [\"accent\", 1, 2, 3]\n"
         "  plain not_palette = [\"nope\", 0.5]\n"
         "  plain seven = [\"accent\", 1, 2, 3, 4, 5, 6]\n"
         "  plain three = [\"accent\", \"x\", 3]\n"
         "  computed alpha palette [\"accent\", 0.5] = [51, 102, 204, 128]\n"
         "  computed alpha_out_of_range palette [\"accent\", 2] = [51, 102, 204, 255]\n"
         "  computed blend_hsl palette [\"accent\", \"hsl\", 0, 100, 50, 0.25] = [102, 76, 153, 255]\n"
         "  computed blend_no_color palette [\"accent\", \"hsv\", 0, 100, 50, 0.25] = [51, 102, 204, 255]\n"
         "  computed blend_rgb palette [\"accent\", 255, 255, 255, 0.5] = [153, 179, 230, 255]\n"
         "  computed gray palette [\"accent\", \"grayscale\", 100] = [128, 128, 128, 255]\n"
         "  computed gray_not_whole palette [\"accent\", \"grayscale\", 50.5] = [51, 102, 204, 255]\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"colour text: constant, needing the palette, or kept as text",
         R"~([{"class": "a", "hex3": "#abc", "hex8": "#11223380", "hex2": "#12", "hex_bad": "#xyz",
              "rgb": "rgb(1, 2, 3)", "rgb_bad": "rgb(1, 2)", "name": "grey", "none": "transparent",
              "live": "color(var(--accent) a(80%))", "undefined": "color(var(--nope) a(80%))",
              "layer0.tint": "white"}])~",
         "rule a\n"
         "  plain hex2 = \"#12\"\n"
         "  plain hex3 = [170, 187, 204, 255]\n"
         "  plain hex8 = [17, 34, 51, 128]\n"
         "  plain hex_bad = \"#xyz\"\n"
         "  plain layer0.tint = [255, 255, 255, 255]\n"
         "  plain name = [128, 128, 128, 255]\n"
         "  plain none = [0, 0, 0, 0]\n"
         "  plain rgb = [1, 2, 3, 255]\n"
         "  plain rgb_bad = \"rgb(1, 2)\"\n"
         "  plain undefined = \"color(var(--nope) a(80%))\"\n"
         "  computed live expression [\"color(var(--accent) a(80%))\", 3] = [51, 102, 204, 204]\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"colour modifiers: constant, needing the palette, or dropped",
         R"~([{"class": "a", "background_modifier": "s(+ 10%)"},
              {"class": "b", "background_modifier": "blend(var(--background) 50%)"},
              {"class": "c", "background_modifier": "bogus("},
              {"class": "d", "background_modifier": ""}])~",
         "rule a\n"
         "  plain background_modifier = \"s(+ 10%)\"\n"
         "rule b\n"
         "  computed background_modifier modifier [\"blend(var(--background) 50%)\", 2] = \"blend(#202020 "
         "50% rgb)\"\n"
         "rule c\n"
         "rule d\n"
         "  plain background_modifier = \"\"\n"
         "index: a#0 b#1 c#2 d#3\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"texture paths",
         R"([{"class": "a", "layer0.texture": "common/a.png", "layer1.texture": "",
              "deleted_line_texture": "d.png", "texture": "x.png"}])",
         "rule a\n"
         "  plain deleted_line_texture = texture res://Packages/d.png\n"
         "  plain layer0.texture = texture res://Packages/common/a.png\n"
         "  plain layer1.texture = no texture\n"
         "  plain texture = \"x.png\"\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n",
         ""},
        {"plain values and variables",
         R"~({"variables": {"main": "#ff0000", "alpha": ["accent", 0.5], "chain": "var(main)",
                           "rgb": [1, 2, 3], "hsl": ["hsl", 0, 100, 50, 0.5], "margin": [1, 2]},
              "rules": [{"class": "a", "content_margin": "var(margin)", "font.face": "monospace",
                         "c": "var(chain)", "d": "var(alpha)", "e": "color(var(alpha) a(100%))",
                         "f": "color(var(rgb) l(+ 10%))", "tint_index": 2}]})~",
         "rule a\n"
         "  plain c = [255, 0, 0, 255]\n"
         "  plain content_margin = [1, 2]\n"
         "  plain f = [14, 28, 41, 255]\n"
         "  plain font.face = \"monospace\"\n"
         "  plain tint_index = 2\n"
         "  computed d palette [\"accent\", 0.5] = [51, 102, 204, 128]\n"
         "  computed e expression [\"color(var(alpha) a(100%))\"] = [51, 102, 204, 128]\n"
         "index: a#0\n"
         "variable --accent = #3366cc\n"
         "variable --background = #202020\n"
         "variable alpha = #3366cc80\n"
         "variable chain = #ff0000\n"
         "variable hsl = #ff000080\n"
         "variable main = #ff0000\n"
         "variable rgb = #010203\n",
         ""},
    };
    // The palette makes the computed properties show colours and adds the "--accent" and
    // "--background" lines to each dump.
    for (const golden_case& c : cases)
        expect_golden(c, true);
}

// Resolving stops at the reference that would enter a variable for the second time. That reference
// is reported as undefined at its own place, and its text becomes the property's value.
TEST(theme_compiler, a_variable_cycle_ends_with_one_error_and_the_reference_kept) {
    // Traced for the chain into a cycle: p goes to a, b, then c, whose "var(b)" would return to b.
    // So the error names b, stands at c's definition in column 51, and p keeps "var(b)". In the
    // last row the file's own definition of "--accent" hides the palette entry, which leaves an
    // ordinary cycle of one.
    const golden_case cases[] = {
        {"a variable naming itself",
         R"~({"variables": {"a": "var(a)"}, "rules": [{"class": "x", "p": "var(a)"}]})~",
         "rule x\n"
         "  plain p = \"var(a)\"\n"
         "index: x#0\n"
         "variable a = unresolved\n",
         "the variable \"a\" is not defined in t.velvane-theme:1:21\n"},
        {"two variables naming each other", R"~({"variables": {"a": "var(b)", "b": "var(a)"},
              "rules": [{"class": "x", "p": "var(a)"}]})~",
         "rule x\n"
         "  plain p = \"var(a)\"\n"
         "index: x#0\n"
         "variable a = unresolved\n"
         "variable b = unresolved\n",
         "the variable \"a\" is not defined in t.velvane-theme:1:36\n"},
        {"a chain that runs into a cycle", R"~({"variables": {"a": "var(b)", "b": "var(c)", "c": "var(b)"},
              "rules": [{"class": "x", "p": "var(a)"}]})~",
         "rule x\n"
         "  plain p = \"var(b)\"\n"
         "index: x#0\n"
         "variable a = unresolved\n"
         "variable b = unresolved\n"
         "variable c = unresolved\n",
         "the variable \"b\" is not defined in t.velvane-theme:1:51\n"},
        {"a palette variable defined as itself is no live colour",
         R"~({"variables": {"--accent": "var(--accent)"}, "rules": [{"class": "x", "p": "var(--accent)"}]})~",
         "rule x\n"
         "  plain p = \"var(--accent)\"\n"
         "index: x#0\n"
         "variable --accent = unresolved\n",
         "the variable \"--accent\" is not defined in t.velvane-theme:1:28\n"},
    };
    // No palette is set, so the "--accent" line in the last row can come only from the file's own
    // variable.
    for (const golden_case& c : cases)
        expect_golden(c);
}

// A cycle of 2000 references must behave like a short one: one error in total, not one per
// variable walked.
TEST(theme_compiler, a_long_variable_cycle_ends_with_one_error) {
    constexpr int length = 2000;
    std::string text = R"({"variables": {)";
    // Each variable names the next, and the modulo sends v1999 back to v0 to close the cycle.
    for (int i = 0; i < length; ++i)
        text += "\"v" + std::to_string(i) + "\": \"var(v" + std::to_string((i + 1) % length) + ")\", ";
    // Each entry written by the loop ends in a comma, which JSON does not allow before a closing
    // brace, so one harmless variable finishes the object.
    text += R"~("x": 0}, "rules": [{"class": "a", "p": "var(v0)"}]})~";
    compiled out = compile_one(text.c_str());
    // Fatal, because the next line reads errors[0].
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].message, "the variable \"v0\" is not defined");
    ASSERT_EQ(out.theme->rules.size(), 1u);
    // The walk starts at v0 and ends at v1999, whose text is "var(v0)", so that is the text kept.
    EXPECT_EQ(out.theme->rules[0].plain[0].setting.string_value(), "var(v0)");
}

// Runs of spaces shrink to one and outer spaces go, so "  tab   label  " becomes "tab label". The
// index lists words alphabetically and, under one word, rules by rising number: b#1 before b#3.
// "tab label" has two words and therefore no index entry, while " tab" is found as tab#4.
TEST(theme_compiler, class_text_is_normalised_and_one_word_classes_are_indexed_in_rule_order) {
    expect_golden({"class words",
                   R"([{"class": "  tab   label  ", "n": 1}, {"class": "b", "n": 2}, {"class": "a ", "n": 3},
                       {"class": "b", "n": 4}, {"class": " tab", "n": 5}])",
                   "rule tab label\n"
                   "  plain n = 1\n"
                   "rule b\n"
                   "  plain n = 2\n"
                   "rule a\n"
                   "  plain n = 3\n"
                   "rule b\n"
                   "  plain n = 4\n"
                   "rule tab\n"
                   "  plain n = 5\n"
                   "index: a#2 b#1 b#3 tab#4\n",
                   ""});
}

// A rule stays only if all of its conditions hold. In a list of expected values one match is
// enough, and elements that are not strings are passed over without an error.
TEST(theme_compiler, settings_conditions_keep_rules_record_what_they_read_and_make_the_theme_stale) {
    // Checking stops at the first condition that fails: object_stops fails on a_first, so z_later
    // is never read and is missing from the recorded settings. An absent setting is recorded as
    // false when tested by an array and as an empty string when compared with text, as "absent"
    // and "a_first" show.
    const char* text = R"([
        {"class": "array_kept", "settings": ["on", "!off"]},
        {"class": "array_negated_on", "settings": ["!on"]},
        {"class": "array_absent", "settings": ["absent"]},
        {"class": "object_kept", "settings": {"mode": "dark", "on": true, "style": ["x", 1, "dark"]}},
        {"class": "object_list", "settings": {"mode": ["light", 2]}},
        {"class": "object_stops", "settings": {"a_first": "x", "z_later": true}}
    ])";
    SP<settings> current = test_settings();
    // Gives the third element of the "style" list something to match. It is set before compiling
    // because conditions are decided at compile time.
    current->set("style", value("dark"));
    compiled out = compile_one(text, *current);
    EXPECT_EQ(dump_errors(out.errors), "");
    EXPECT_EQ(dump_theme(*out.theme), "rule array_kept\n"
                                      "rule object_kept\n"
                                      "index: array_kept#0 object_kept#1\n"
                                      "setting a_first = \"\"\n"
                                      "setting absent = false\n"
                                      "setting mode = \"dark\"\n"
                                      "setting off = false\n"
                                      "setting on = true\n"
                                      "setting style = \"dark\"\n");
    // With the settings as they were at compile time the theme is current.
    EXPECT_FALSE(out.theme->needs_reload(*current));
    // No condition read this setting, so it was not recorded and changing it cannot make the theme
    // stale.
    current->set("unread", value(true));
    EXPECT_FALSE(out.theme->needs_reload(*current));
    current->set("mode", value("light"));
    EXPECT_TRUE(out.theme->needs_reload(*current));
    // Puts mode back first, so that the next check can be true only because of "off". That setting
    // was absent at compile time and recorded as false, so adding it as true is a change.
    current->set("mode", value("dark"));
    current->set("off", value(true));
    EXPECT_TRUE(out.theme->needs_reload(*current));
}

// Levels arrive nearest first but are compiled from the farthest, so the rules run base, default,
// user, override. Files within one level keep their given order.
TEST(theme_compiler, compiles_the_base_first_and_the_override_last_with_the_last_variable_everywhere) {
    const std::vector<std::vector<file_text>> levels = {
        {{"{memory}/Override.velvane-theme", R"~([{"class": "x", "from": "override", "c": "var(v)"}])~"}},
        {{"Packages/Default/T.velvane-theme",
          R"~({"variables": {"v": "#010101"}, "rules": [{"class": "x", "from": "default", "c": "var(v)"}]})~"},
         {"Packages/User/T.velvane-theme",
          R"~({"variables": {"v": "#020202"}, "rules": [{"class": "x", "from": "user", "c": "var(u)"}]})~"}},
        {{"{memory}/Base.velvane-theme",
          R"~({"variables": {"v": "#000000"}, "rules": [{"class": "x", "from": "base", "c": "var(v)"}]})~"}},
    };
    // Variables are gathered from every file before rules use them. v is #000000, then #010101,
    // then #020202 in compile order, and the last one holds even for the base file's rule, which
    // was compiled first.
    compiled out = compile_levels(levels, *test_settings());
    EXPECT_EQ(dump_theme(*out.theme), "rule x\n"
                                      "  plain c = [2, 2, 2, 255]\n"
                                      "  plain from = \"base\"\n"
                                      "rule x\n"
                                      "  plain c = [2, 2, 2, 255]\n"
                                      "  plain from = \"default\"\n"
                                      "rule x\n"
                                      "  plain c = \"var(u)\"\n"
                                      "  plain from = \"user\"\n"
                                      "rule x\n"
                                      "  plain c = [2, 2, 2, 255]\n"
                                      "  plain from = \"override\"\n"
                                      "index: x#0 x#1 x#2 x#3\n"
                                      "variable v = #020202\n");
    EXPECT_EQ(dump_errors(out.errors),
              "the variable \"u\" is not defined in Packages/User/T.velvane-theme:1:79\n");
    // The paths are in compile order, matching the order of the rules and not the order in which
    // the levels were passed.
    EXPECT_EQ(out.theme->source_paths,
              (std::vector<std::string>{"{memory}/Base.velvane-theme", "Packages/Default/T.velvane-theme",
                                        "Packages/User/T.velvane-theme", "{memory}/Override.velvane-theme"}));
}

TEST(theme_compiler, an_error_reached_through_a_variable_is_placed_in_the_file_that_defines_it) {
    const std::vector<std::vector<file_text>> levels = {
        {{"near", R"~([{"class": "x", "p": "var(v)", "q": "var(k)"}])~"}},
        {{"far", "{\"variables\": {\n  \"v\": \"var(missing)\",\n  \"k\": {\"keyframes\": []}\n}}"}},
    };
    compiled out = compile_levels(levels, *test_settings());
    EXPECT_EQ(dump_errors(out.errors), "must be an array or an object with a \"rules\" key in far:1:1\n"
                                       "the variable \"missing\" is not defined in far:2:8\n"
                                       "\"keyframes\" are required in far:3:22\n");
}

// The default value made from null text has no position in any text, so the message ends at the
// path with no line and column. The base level still compiles.
TEST(theme_compiler, a_file_that_could_not_be_read_reports_the_rules_error_without_a_place) {
    const std::vector<std::vector<file_text>> levels = {
        {{"Packages/Default/T.velvane-theme", nullptr}},
        {{"{memory}/Base.velvane-theme", R"([{"class": "a"}])"}},
    };
    compiled out = compile_levels(levels, *test_settings());
    EXPECT_EQ(dump_errors(out.errors),
              "must be an array or an object with a \"rules\" key in Packages/Default/T.velvane-theme\n");
    EXPECT_EQ(dump_theme(*out.theme), "rule a\nindex: a#0\n");
}

TEST(theme_compiler, an_error_far_along_one_long_line_keeps_its_column) {
    // Themes written on one line put errors past column 32767.
    const std::string text = R"([{"class": "a",)" + std::string(40000, ' ') + R"("attributes": 1}])";
    compiled out = compile_one(text.c_str());
    // find gives a 0-based offset and columns count from 1, hence the + 1. The text "1}]" occurs
    // once, at the offending number.
    EXPECT_EQ(dump_errors(out.errors), "\"attributes\" must be a vector in t.velvane-theme:1:" +
                                           std::to_string(text.find("1}]") + 1) + "\n");
}

// Puts values of unexpected kinds, deep nesting and cyclic colour expressions into one theme. Its
// last rule is ordinary and must come out intact.
TEST(theme_compiler, hostile_files_compile_without_crashing_and_keep_the_sound_rules) {
    // 480 nested arrays around one string. The same text is spliced in wherever a rule could hold
    // a value, so each part of the compiler meets it.
    std::string deep;
    for (int i = 0; i < 480; ++i)
        deep += "[";
    deep += "\"accent\"";
    for (int i = 0; i < 480; ++i)
        deep += "]";
    // The quotes belong to the text because it is spliced into the theme as a complete JSON
    // string.
    std::string nested_css = "\"";
    for (int i = 0; i < 3000; ++i)
        nested_css += "color(";
    nested_css += "red";
    for (int i = 0; i < 3000; ++i)
        nested_css += ")";
    nested_css += "\"";
    std::string many_attributes = "[";
    for (int i = 0; i < 5000; ++i)
        many_attributes += i ? ", 7" : "7";
    many_attributes += "]";
    // "--a" and "--b" refer to each other from inside color(...), so this cycle runs through
    // colour expressions and not through whole "var(...)" values as in the tests above.
    const std::string text = R"~({"variables": {"--a": "color(var(--b) a(50%))", "--b": "color(var(--a))",
                                                "d": )~" +
                             deep + R"~(},
        "rules": [
        {"class": "deep", "x": )~" +
                             deep + R"~(, "layer0.texture": {"keyframes": )~" + deep + R"~(},
         "y": {"target": )~" +
                             deep + R"~(, "speed": )~" + deep + R"~(}, "settings": )~" + deep + R"~(,
         "parents": )~" + deep +
                             R"~(, "attributes": )~" + deep + R"~(, "z": "var(d)"},
        {"class": "types", "attributes": [null, {}, []], "parents": [null, 1, {"class": 5, "attributes": {}}],
         "settings": {"a": null, "b": {}, "c": 1.5}, "platforms": [null, {}, "linux"],
         "layer0.texture": {"keyframes": [null, 1, {}, []], "frame_time": "x", "loop": 1},
         "layer1.texture": 5, "background_modifier": [1], "font.size": {"target": null, "speed": null}},
        {"class": "cycle", "c": "color(var(--a) a(50%))", "background_modifier": "blend(var(--a) 50%)",
         "n": )~" + nested_css +
                             R"~(},
        {"class": "many", "attributes": )~" +
                             many_attributes + R"~(},
        {"class": "sound", "p": 1}
    ]})~";
    compiled out = compile_one(text.c_str());
    out.theme->set_palette(test_palette());
    std::vector<std::string> classes;
    // Evaluates each computed property once with the palette set. The results are not compared
    // here; the loop has to finish for whatever colour expressions the rules kept.
    for (const theme_rule& rule : out.theme->rules) {
        classes.push_back(rule.selector.class_text);
        for (const theme_computed_property& c : rule.computed)
            c.evaluate(*out.theme);
    }
    // All five rules stay, since unusable properties or conditions cost a rule only those parts.
    // "types" also passes its platform condition through "linux", after two elements that are not
    // strings.
    EXPECT_EQ(classes, (std::vector<std::string>{"deep", "types", "cycle", "many", "sound"}));
    std::size_t attribute_errors = 0;
    for (const load_error& error : out.errors)
        attribute_errors += error.message == "attribute values must be strings";
    // 5000 numbers come from "many", three elements from "types", and one from "deep", whose
    // outermost array holds a single element that is itself an array.
    EXPECT_EQ(attribute_errors, 5000u + 3u + 1u) << "every bad element, each once";
    EXPECT_NE(dump_theme(*out.theme).find("rule sound\n  plain p = 1\n"), std::string::npos);
}

// Errors already in the list when load_from_values starts are logged together with those it adds,
// in list order and under a single heading.
TEST(theme_compiler, logs_loading_and_compile_errors_under_one_heading) {
    std::vector<load_error> errors(1);
    // An error with an action is logged as "Error trying to" plus that action, while compile
    // errors show only their message.
    errors[0].action = "parse file";
    errors[0].message = "Expected value";
    // Line and column are passed 0-based here and logged 1-based, so 2 and 4 appear as 3:5.
    errors[0].add_location("Packages/Default/T.velvane-theme", 2, 4);
    // Created before loading, so that it is in place when the lines are written.
    test_support::log_capture log;
    const SP<compiled_theme> theme = make_sp<compiled_theme>();
    theme->add_pending();
    std::vector<theme_level> levels{{{"t", parsed(R"([{"class": "a", "attributes": ["nope"]}])")}}};
    load_from_values(*theme, levels, *test_settings(), errors);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Errors parsing theme:",
                  "  Error trying to parse file: Expected value in Packages/Default/T.velvane-theme:3:5",
                  "  unknown attribute value in t:1:32"}));

    // Without errors not even the heading may be logged.
    test_support::log_capture quiet;
    compile_one(R"([{"class": "a"}])");
    EXPECT_EQ(quiet.lines(), std::vector<std::string>{});
}

// The untyped pointer must point to an int that outlives the theme's use of the callback.
// Counting, and not just setting a flag, is what lets the test notice a second call.
void count_ready(SP<compiled_theme>, void* calls) {
    ++*static_cast<int*>(calls);
}

// Twenty frames with different paths must give twenty textures but a single ready call.
TEST(theme_compiler, keyframed_textures_load_one_texture_per_frame_and_the_theme_becomes_ready_once) {
    std::string frames;
    // Writes a comma before each frame but the first, so the list needs no trimming.
    for (int i = 0; i < 20; ++i)
        frames += (i ? ", \"" : "\"") + std::string("Theme/loading") + std::to_string(i) + ".png\"";
    const std::string text = R"([{"class": "icon_folder_loading", "layer0.texture": {"keyframes": [)" +
                             frames + R"(], "frame_time": 0.08}}])";
    const SP<compiled_theme> theme = make_sp<compiled_theme>();
    int ready = 0;
    // The callback and the pending count are both in place before loading, because the theme
    // becomes ready within load_from_values; the count is checked right after it with no waiting.
    theme->set_ready_callback(count_ready, &ready);
    theme->add_pending();
    std::vector<theme_level> levels{{{"t", parsed(text.c_str())}}};
    std::vector<load_error> errors;
    load_from_values(*theme, levels, *test_settings(), errors);
    EXPECT_EQ(theme->textures().size(), 20u);
    // Fatal, like the next check, because the first rule and its first keyframed property are then
    // used by reference.
    ASSERT_EQ(theme->rules.size(), 1u);
    ASSERT_EQ(theme->rules[0].keyframed.size(), 1u);
    const theme_keyframed_property& k = theme->rules[0].keyframed[0];
    EXPECT_EQ(k.frames.size(), 20u);
    EXPECT_EQ(k.frame_time, 0.08);
    EXPECT_TRUE(k.loop);
    EXPECT_EQ(px_texture_path(static_cast<std::uint32_t>(k.frames[19].integer_value())),
              "res://Packages/Theme/loading19.png");
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(theme->pending(), 0);
}

// A compiled theme remembers the palette entries that its colours have read, and needs_reload
// compares those with the present palette.
TEST(theme_compiler, reading_a_live_colour_records_the_palette_entry_it_names) {
    compiled out =
        compile_one(R"~([{"class": "a", "c": "color(var(--bluish) l(+ 10%))", "d": "var(--accent)"}])~");
    out.theme->set_palette(test_palette());
    // Checked before the loop below evaluates anything, so this entry must still be zero.
    EXPECT_EQ(out.theme->palette_used()[8].value, 0u);
    ASSERT_EQ(out.theme->rules.size(), 1u);
    // Evaluation is what records use. Reading d through "var(--accent)" fills entry 2 with the
    // accent colour.
    for (const theme_computed_property& c : out.theme->rules[0].computed)
        c.evaluate(*out.theme);
    EXPECT_EQ(out.theme->palette_used()[2], test_palette()[2]);
    theme_palette changed = test_palette();
    changed[2] = rgba(1, 2, 3);
    out.theme->set_palette(changed);
    // The fresh settings equal those used at compile time, so only the changed accent, recorded
    // above, can make the theme stale.
    EXPECT_TRUE(out.theme->needs_reload(*test_settings()));
}

} // namespace
