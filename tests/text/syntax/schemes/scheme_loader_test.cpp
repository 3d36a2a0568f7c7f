// Colour schemes read from package folders: JSON files layered across packages with their platform
// variants, property lists with a JSON overlay, the fallback rules, and every load error.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "render/color_math.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/schemes/scheme_loader.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/syntax/support/golden_file.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using package_files = std::vector<std::pair<std::string, std::string>>;

// The ten characters hold the longest form, "#rrggbbaa" with nine characters, plus the terminating
// zero.
std::string hex(color c) {
    char text[10];
    color_to_hex(c, text);
    return text;
}

// Writes only what is set, so a golden file tells an unset field from one set to some default, and
// a rule without any style becomes an empty object.
value style_value(const rule_style& s) {
    value::object out;
    if (color_is_set(s.foreground))
        out["foreground"] = hex(s.foreground);
    if (color_is_set(s.selection_foreground))
        out["selection_foreground"] = hex(s.selection_foreground);
    if (color_is_set(s.background))
        out["background"] = hex(s.background);
    // The first and last of the 256 entries stand for the whole palette and keep the golden file
    // readable. Changes to entries in between do not show here.
    if (s.palette)
        out["palette"] = hex(color::from_rgba8(s.palette->entries[0])) + ".." +
                         hex(color::from_rgba8(s.palette->entries[255]));
    // The operation is written as its enum number, so reordering adjust_op changes the golden
    // files even if the loader behaves the same. The amount has six decimals, as std::to_string
    // prints it.
    if (s.saturation_op != adjust_op::none)
        out["saturation"] = std::to_string(int(s.saturation_op)) + " " + std::to_string(s.saturation_amount);
    if (s.lightness_op != adjust_op::none)
        out["lightness"] = std::to_string(int(s.lightness_op)) + " " + std::to_string(s.lightness_amount);
    // The flag decides, not the values: a font style that was set with everything off is still
    // written. The four values run together without separators, in the order bold, italic, glow,
    // underline.
    if (s.font_style_set)
        out["font_style"] = std::to_string(s.bold) + std::to_string(s.italic) + std::to_string(s.glow) +
                            std::to_string(int(s.underline));
    // Records where the foreground came from as file:line:column. An empty file name means that no
    // source was recorded.
    if (!s.foreground_source.file.empty())
        out["source"] = s.foreground_source.file + ":" + std::to_string(s.foreground_source.line) + ":" +
                        std::to_string(s.foreground_source.column);
    return value(std::move(out));
}

// The globals that the files set or derive, the default style and every rule in order.
std::string dump(const SelectorStyler& styler) {
    // Only a selection of the globals is dumped. Adding one here changes every golden file made
    // from this text.
    const scheme_globals& g = styler.globals;
    value::object globals{
        {"foreground", hex(g.foreground)},
        {"background", hex(g.background)},
        {"caret", hex(g.caret)},
        {"selection", hex(g.selection_style.background)},
        {"selection_border", hex(g.selection_border)},
        {"line_highlight", hex(g.line_highlight)},
        {"accent", hex(g.accent)},
        {"bluish", hex(g.bluish)},
        {"invisibles", hex(g.invisibles)},
        {"gutter", hex(g.gutter)},
        {"appearance", g.appearance},
    };
    value::array rules;
    // rule_styles and rule_selectors run in parallel: index i in both belongs to the same rule.
    for (size_t i = 0; i < styler.rule_styles.size(); ++i) {
        value rule = style_value(styler.rule_styles[i]);
        // style_value returns an object even for an empty style, so members() can take the scope
        // in every case.
        rule.members()["scope"] = styler.rule_selectors[i];
        rules.push_back(std::move(rule));
    }
    value::object out{{"globals", value(std::move(globals))},
                      {"default_style", style_value(styler.default_style)},
                      {"rules", value(std::move(rules))}};
    inline_buffer text;
    value(std::move(out)).write_json_document(text);
    return text.str();
}

// Base of the loader tests. It turns a set of files into one comparable string, so that a
// successful load and a failed one can both be checked with plain text comparisons.
class scheme_loader_test : public resources_test::resource_fixture {
public:
    // Mounts a fresh packages folder and loads path: the dump, or "error: " what " @line:column".
    // prepare may put more into the folder before it is mounted.
    std::string load(const package_files& package, const std::string& path,
                     const std::function<void(const std::string& root)>& prepare = {}) {
        // A new numbered folder for each call, packages1, packages2 and so on. Tests load several
        // cases in a loop, and files left from an earlier case would otherwise be layered into the
        // next.
        const std::string root = dir / ("packages" + std::to_string(++mounts_));
        for (const auto& [name, text] : package)
            test_support::write_file(root + "/" + name, text);
        if (prepare)
            prepare(root);
        mount({{"Packages/", root, {}}});
        SP<SelectorStyler> styler = make_sp<SelectorStyler>();
        // Only ParseException becomes text. Any other exception leaves the method and fails the
        // test.
        try {
            styler->load(loader, path);
        } catch (const ParseException& error) {
            return std::string("error: ") + error.what() + " @" + std::to_string(error.line()) + ":" +
                   std::to_string(error.column());
        }
        return dump(*styler);
    }

private:
    // Starts at 0 for each test, since GoogleTest builds a new fixture object every time.
    int mounts_ = 0;
};

// The background appears in A's globals, in B's defaults and in the user's globals, so the golden
// file pins down which one wins. Package A also holds a comment, a variable with and one without
// leading dashes, and two bad values. Their line and column are checked in the log, so any edit
// above or before them in this text shifts the expected positions.
const package_files layered_packages = {
    {"A/Mono.velvane-color-scheme", R"j({
  // Package A: the base.
  "globals": {"background": "#202020", "foreground": "#d0d0d0", "selection": "#404060",
              "implicit_selection_foreground": "true"},
  "variables": {"accent": "#ff8800", "--bluish": "#3070ff", "bad": "red blue"},
  "rules": [
    {"scope": "comment", "foreground": "var(accent)", "font_style": "italic"},
    {"scope": "storage.type", "foreground": "#ff0000"},
    {"scope": "storage.type.function", "foreground": "#00ff00", "font_style": ""},
    {"scope": "string", "foreground": ["#ff0000", "#0000ff"]},
    {"scope": "invalid", "foreground": "nonsense", "background": "#ff000080"}
  ]
})j"},
    {"A/Mono (Linux).velvane-color-scheme", R"j({
  "globals": {"caret": "#ffffff"},
  "rules": [{"scope": "keyword", "foreground": "#ffffff80"}]
})j"},
    {"B/Mono.velvane-color-scheme", R"j({
  "defaults": {"line_highlight": "#303030", "background": "#101010"},
  "rules": [{"scope": "keyword.declaration", "background": "#000000", "foreground_adjust": "l(+ 20%)"}]
})j"},
    {"User/Mono.velvane-color-scheme", R"j({
  "globals": {"background": "#1a1a1a"},
  "rules": [{"scope": "variable", "foreground": "#abcdef"}]
})j"},
};

// Property lists spell the keys in camel case, such as lineHighlight, where the JSON form uses
// underscores. Some entries probe tolerance: an empty fontStyle, an unknown key and a dictionary
// with no settings. The JSON file of the same stem gives storage.type another colour, blue against
// red, which makes the overlay's effect visible in the golden file.
const package_files property_list_packages = {
    {"C/Old.tmTheme", R"j(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>settings</key><array>
    <dict><key>settings</key><dict>
      <key>background</key><string>#fafafa</string>
      <key>foreground</key><string>#333333</string>
      <key>selectionBorder</key><string>#2040a0</string>
      <key>lineHighlight</key><string>#eeeeee</string>
    </dict></dict>
    <dict><key>scope</key><string>storage.type</string>
      <key>settings</key><dict><key>fontStyle</key><string></string><key>foreground</key><string>#aa0000</string></dict></dict>
    <dict><key>scope</key><string>string</string>
      <key>settings</key><dict><key>foreground</key><string>#00aa00</string><key>other</key><string>x</string></dict></dict>
    <dict><key>name</key><string>no settings</string></dict>
  </array>
</dict></plist>)j"},
    {"C/Old.velvane-color-scheme", R"j({
  "rules": [{"scope": "storage.type", "foreground": "#0000aa"}]
})j"},
};

} // namespace

TEST_F(scheme_loader_test, json_layered_across_packages_with_platform_variants) {
    // Must exist before the load below, or the messages would be gone by the time they are
    // checked.
    test_support::log_capture log;
    // No package called Anywhere has files here. The file name alone selects the scheme, and every
    // package holding a file of that name contributes to it.
    syntax_test::expect_golden("schemes", "layered_json",
                               load(layered_packages, "Packages/Anywhere/Mono.velvane-color-scheme"));
    // These positions count from one and point at the opening quote of the bad value. That the
    // second message appears shows that the first bad value did not end the load.
    std::vector<std::string> expected = {
        "Unable to parse variable bad at Packages/A/Mono.velvane-color-scheme:5:68",
        "Unable to parse color value nonsense at Packages/A/Mono.velvane-color-scheme:11:40",
    };
    // Compares the whole list, so an additional or reordered message fails as well.
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(scheme_loader_test, property_list_with_a_json_overlay) {
    // The property list is the path asked for; the JSON file beside it is found through the shared
    // stem.
    syntax_test::expect_golden("schemes", "property_list",
                               load(property_list_packages, "Packages/C/Old.tmTheme"));
}

// A scheme that only knows the older scopes gets matching rules: storage.type is copied to
// keyword.declaration and storage.type.function to keyword.declaration.function. A scope that the
// scheme styles itself gets no copy.
TEST_F(scheme_loader_test, fallback_rules) {
    const char* both = R"j({"rules": [{"scope": "storage.type", "foreground": "#010101"},
                                      {"scope": "storage.type.function", "foreground": "#020202"}]})j";
    const char* with_new = R"j({"rules": [{"scope": "storage.type", "foreground": "#010101"},
                                          {"scope": "storage.type.function", "foreground": "#020202"},
                                          {"scope": "keyword.declaration", "foreground": "#030303"}]})j";
    struct test_case {
        const char* text;
        // Each entry is a scope and its expected colour, parted by one space.
        std::vector<std::string> added;
    };
    // In the second case keyword.declaration already has #030303, so only the function rule
    // remains to be added.
    const test_case cases[] = {
        {both, {"keyword.declaration.function #020202", "keyword.declaration #010101"}},
        {with_new, {"keyword.declaration.function #020202"}},
    };
    for (const test_case& c : cases) {
        const std::string got =
            load({{"F/F.velvane-color-scheme", c.text}}, "Packages/F/F.velvane-color-scheme");
        for (const std::string& rule : c.added) {
            // Splitting at the first space works because neither scope contains one.
            const std::string scope = rule.substr(0, rule.find(' '));
            const std::string colour = rule.substr(rule.find(' ') + 1);
            // The closing quote belongs to the search: without it, keyword.declaration would also
            // match keyword.declaration.function.
            const size_t at = got.find("\"scope\": \"" + scope + "\"");
            ASSERT_NE(at, std::string::npos) << got;
            // dump adds the scope to a rule after its style, so the colour is looked for backwards
            // from the scope.
            EXPECT_NE(got.rfind(colour, at), std::string::npos) << rule;
        }
        // Only the case with its own keyword.declaration has a single added rule. The first and
        // last match must then be the same place; a generated duplicate would set them apart.
        if (c.added.size() == 1)
            EXPECT_EQ(got.find("\"scope\": \"keyword.declaration\"\n"),
                      got.rfind("\"scope\": \"keyword.declaration\"\n"));
    }
}

TEST_F(scheme_loader_test, load_errors) {
    struct test_case {
        const char* name;
        package_files files;
        const char* path;
        // Left empty where only the start of the message is checked.
        std::string expected;
    };
    // The cases store p.c_str(), a pointer into this string, so it must outlive them and must not
    // be modified.
    const std::string p = "Packages/E/E.velvane-color-scheme";
    const char* const e = "E/E.velvane-color-scheme";
    // Structural faults report the place of the offending value. In {"globals": []} the bracket is
    // the 13th character, hence "column 13" in the text and 12 after the @. A defaults section of
    // the wrong kind is reported under the name globals. Failures to find or open a file, and
    // malformed property lists, carry no position.
    const test_case cases[] = {
        {"nothing of that name",
         {},
         "Packages/E/Missing.velvane-color-scheme",
         "error: Unable to find Packages/E/Missing.velvane-color-scheme @-1:-1"},
        {"neither tmTheme nor JSON",
         {},
         "Packages/E/Gone.tmTheme",
         "error: Unable to open Packages/E/Gone.tmTheme @-1:-1"},
        {"bad JSON", {{e, "{\n  \"globals\": {,}\n}"}}, p.c_str(), ""},
        {"broken property list keeps the reader's error",
         {{"E/E.tmTheme", "<plist><dict><key>settings</key>"}},
         "Packages/E/E.tmTheme",
         "error: Error parsing plist xml: unexpected end of data in file Packages/E/E.tmTheme on line: 1 "
         "@-1:-1"},
        {"top level",
         {{e, "\n  [1]"}},
         p.c_str(),
         "error: top level value must be a map at line 2 column 3 @1:2"},
        {"globals kind",
         {{e, R"j({"globals": []})j"}},
         p.c_str(),
         "error: globals must be a map at line 1 column 13 @0:12"},
        {"globals values",
         {{e, R"j({"globals": {"a": 1}})j"}},
         p.c_str(),
         "error: globals values must be strings at line 1 column 19 @0:18"},
        {"defaults kind",
         {{e, R"j({"defaults": 2})j"}},
         p.c_str(),
         "error: globals must be a map at line 1 column 14 @0:13"},
        {"variables kind",
         {{e, R"j({"variables": "x"})j"}},
         p.c_str(),
         "error: variables must be a map at line 1 column 15 @0:14"},
        {"variables values",
         {{e, R"j({"variables": {"a": true}})j"}},
         p.c_str(),
         "error: variable values must be strings at line 1 column 21 @0:20"},
        {"rules kind",
         {{e, R"j({"rules": {}})j"}},
         p.c_str(),
         "error: rules must be a vector at line 1 column 11 @0:10"},
        {"rule kind",
         {{e, R"j({"rules": [{}, 3]})j"}},
         p.c_str(),
         "error: rules must be maps at line 1 column 16 @0:15"},
        {"plist without settings",
         {{"E/E.tmTheme", "<plist><dict><key>name</key><string>x</string></dict></plist>"}},
         "Packages/E/E.tmTheme",
         "error: Unabled to open color scheme Packages/E/E.tmTheme: malformed plist @-1:-1"},
        {"plist settings of the wrong kind",
         {{"E/E.tmTheme", "<plist><dict><key>settings</key><string>x</string></dict></plist>"}},
         "Packages/E/E.tmTheme",
         "error: Unabled to open color scheme Packages/E/E.tmTheme: malformed plist @-1:-1"},
    };
    for (const test_case& c : cases) {
        const std::string got = load(c.files, c.path);
        // For bad JSON only the loader's own prefix is compared; what follows it is left open, so
        // a change of wording there does not break this test.
        if (c.expected.empty())
            EXPECT_EQ(got.rfind("error: Error trying to parse velvane-color-scheme: ", 0), 0u)
                << c.name << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A FIFO or a folder in place of the user's scheme is refused as what it is, under the scheme's
// own load error, in either form; the FIFO is not waited on for a writer.
TEST_F(scheme_loader_test, a_fifo_or_a_folder_in_place_of_a_scheme_is_not_a_regular_file) {
    const struct {
        const char* file;
        // The JSON form asks for package A's path although the user's file is the one refused,
        // because layering reads both. It is asked for the same way when A has no file at all.
        std::string asked;
        // What lies beneath: the JSON form layers every package's file of the name, so the user's
        // is named with a shipped one beneath and alone; the property list is only the file asked.
        std::vector<package_files> beneath;
    } forms[] = {
        {"Mono.velvane-color-scheme",
         "Packages/A/Mono.velvane-color-scheme",
         {{{"A/Mono.velvane-color-scheme", R"j({"globals": {"background": "#202020"}})j"}}, {}}},
        {"Old.tmTheme", "Packages/User/Old.tmTheme", {{}}},
    };
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"folder", [](const std::string& path) { std::filesystem::create_directories(path); }},
    };
    // Two kinds of obstacle for each list beneath: four loads for the JSON form and two for the
    // property list, all with the same wording of error.
    for (const auto& form : forms) {
        const std::string user_file = std::string("User/") + form.file;
        // The path in the message is that of the user's file, not the one asked for, so the reader
        // learns which layer is at fault. The position is -1:-1 as no text was read.
        const std::string refused =
            "error: Error trying to parse velvane-color-scheme: Not a regular file in Packages/" + user_file +
            " @-1:-1";
        for (const auto& c : cases) {
            // Captures by reference, which holds because load calls it before returning, within
            // the same turn of the loop.
            const auto make = [&](const std::string& root) {
                // No shipped file lies in User, so the folder has to be created first; mkfifo does
                // not make parent folders.
                std::filesystem::create_directories(root + "/User");
                c.make(root + "/" + user_file);
            };
            for (const package_files& shipped : form.beneath)
                EXPECT_EQ(load(shipped, form.asked, make), refused)
                    << form.file << " " << c.name << ", " << shipped.size() << " shipped";
        }
    }
}

// Only the JSON file exists here, yet the load succeeds. With neither file present the same kind
// of path ends in the "Unable to open" error checked in load_errors.
TEST_F(scheme_loader_test, tm_theme_path_falls_back_to_json_of_the_same_stem) {
    const std::string got = load(
        {{"G/Moved.velvane-color-scheme", R"j({"rules": [{"scope": "string", "foreground": "#123456"}]})j"}},
        "Packages/G/Moved.tmTheme");
    // The colour occurs only in the JSON rule, and no error text would contain it, so finding it
    // proves that the file was read.
    EXPECT_NE(got.find("#123456"), std::string::npos) << got;
}
