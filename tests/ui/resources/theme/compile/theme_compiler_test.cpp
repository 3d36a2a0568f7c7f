#include "ui/resources/theme/compile/theme_compiler.h"

#include "core/json/json_reader.h"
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

struct file_text {
    const char* path;
    // Null for a file that could not be read.
    const char* text;
};

value parsed(const char* text) {
    if (!text)
        return value();
    json_parse_result result = parse_json(substring(text));
    EXPECT_TRUE(result.ok()) << text;
    return std::move(result.document);
}

struct compiled {
    SP<compiled_theme> theme = make_sp<compiled_theme>();
    std::vector<load_error> errors;
};

// Levels nearest first, as the theme loader hands them over.
compiled compile_levels(const std::vector<std::vector<file_text>>& texts, const settings& current) {
    std::vector<theme_level> levels;
    for (const auto& level_texts : texts) {
        theme_level& level = levels.emplace_back();
        for (const file_text& file : level_texts)
            level.push_back({file.path, parsed(file.text)});
    }
    compiled out;
    out.theme->add_pending();
    load_from_values(*out.theme, levels, current, out.errors);
    return out;
}

compiled compile_one(const char* text, const settings& current) {
    return compile_levels({{{"t.velvane-theme", text}}}, current);
}

// "on" true, "mode" "dark"; "off" absent.
SP<settings> test_settings() {
    SP<settings> s = make_sp<settings>();
    s->set("on", value(true));
    s->set("mode", value("dark"));
    return s;
}

compiled compile_one(const char* text) {
    return compile_one(text, *test_settings());
}

rgba8 rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return {r | g << 8 | b << 16 | a << 24};
}

// Accent #3366cc, background #202020, the rest unset.
theme_palette test_palette() {
    theme_palette p{};
    p[2] = rgba(0x33, 0x66, 0xcc);
    p[1] = rgba(0x20, 0x20, 0x20);
    return p;
}

struct golden_case {
    const char* name;
    const char* text;
    const char* dump;
    const char* errors;
};

// With a palette, so that the dump shows what live values give.
void expect_golden(const golden_case& c, bool with_palette = false) {
    SCOPED_TRACE(c.name);
    compiled out = compile_one(c.text);
    if (with_palette)
        out.theme->set_palette(test_palette());
    EXPECT_EQ(dump_errors(out.errors), c.errors);
    EXPECT_EQ(dump_theme(*out.theme), c.dump);
}

TEST(theme_compiler, reports_each_compile_error_where_it_stands_and_skips_only_the_offender) {
    const golden_case cases[] = {
        {"variables that are not an object", R"({"variables": [1], "rules": [{"class": "a", "x": 1}]})",
         "rule a\n  plain x = 1\nindex: a#0\n",
         "\"variables\" must be an object in t.velvane-theme:1:15\n"},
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
        {"attributes that are not an array", R"([{"class": "a", "attributes": "hover"}])", "rule a\nindex: a#0\n",
         "\"attributes\" must be a vector in t.velvane-theme:1:31\n"},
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
         R"([{"class": "a", "settings": ["on", 1, 2, "!off"]}])", "rule a\nindex: a#0\n"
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
    for (const golden_case& c : cases)
        expect_golden(c);
}

} // namespace
