// The settings files and themes shipped in res/, read the way the program reads them: every file
// loads without a report on this platform, the keys the program reads come with their defaults,
// and both themes compile, find every texture and differ only in their colours.
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/shipped/shipped_packages_fixture.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace resources_test {
namespace {

std::string file_name_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

using shipped_packages_test = shipped_packages_fixture;

TEST_F(shipped_packages_test, every_settings_file_is_an_object_and_loads_without_a_report) {
    const std::vector<std::string> found = find_resources("*.velvane-settings");
    ASSERT_GE(found.size(), 20u) << "the shipped settings files";
    for (const std::string& entry : found) {
        const std::string path = entry.substr(0, entry.rfind(' ')); // "path size"
        // The loader takes a file that does not parse as an empty layer; the file must say something.
        const json_parse_result parsed = parse_json(read(path));
        ASSERT_TRUE(parsed.ok()) << path << ":" << parsed.error->line + 1 << ": " << parsed.error->message;
        ASSERT_TRUE(parsed.document.is_object()) << path;
        EXPECT_FALSE(parsed.document.members().empty()) << path;

        SP<settings> layered;
        settings_files.load_async(file_name_of(path), std::make_unique<loaded_flag>(&layered));
        ASSERT_TRUE(pump_until([&] { return layered; })) << path;
    }
    EXPECT_EQ(target.take(), std::vector<std::string>());
}

// Every key below is read by the program; the value is the default it documents for the key.
TEST_F(shipped_packages_test, the_keys_the_program_reads_have_their_defaults) {
    struct row {
        const char* file;
        const char* key;
        const char* json;
    };
    const row rows[] = {
        // Global settings copied into process-wide values.
        {"Preferences.velvane-settings", "reveal_menu", "true"},
        {"Preferences.velvane-settings", "scroll_speed", "1.0"},
        {"Preferences.velvane-settings", "smooth_scroll", "true"},
        {"Preferences.velvane-settings", "animation_enabled", "true"},
        {"Preferences.velvane-settings", "tree_animation_enabled", "true"},
        {"Preferences.velvane-settings", "enable_hexadecimal_encoding", "true"},
        {"Preferences.velvane-settings", "ignore_inodes", "false"},
        {"Preferences.velvane-settings", "ignored_packages", "[]"},
        {"Preferences.velvane-settings", "log_input", "false"},
        {"Preferences.velvane-settings", "log_fps", "false"},
        {"Preferences.velvane-settings", "log_commands", "false"},
        {"Preferences.velvane-settings", "log_control_tree", "false"},
        // The theme follows the system's appearance between the two shipped themes.
        {"Preferences.velvane-settings", "theme", "\"auto\""},
        {"Preferences.velvane-settings", "light_theme", "\"Corvane.velvane-theme\""},
        {"Preferences.velvane-settings", "dark_theme", "\"Corvane Dark.velvane-theme\""},
        // The preferences page checks its own keys' defaults against these files; this one it
        // shows as a caption ("bundled") rather than as the value.
        {"Preferences.velvane-settings", "git_binary", "\"bundled\""},
        {"Preferences.velvane-settings", "added_words", "[]"},
        {"Preferences.velvane-settings", "ignored_words", "[]"},
        // Text views: the Linux variant names the desktop's monospaced face.
        {"Preferences.velvane-settings", "font_face", "\"monospace\""},
        {"Preferences.velvane-settings", "font_size", "10"},
        {"Preferences.velvane-settings", "tab_size", "4"},
        {"Preferences.velvane-settings", "translate_tabs_to_spaces", "false"},
        {"Preferences.velvane-settings", "show_line_column", "\"enabled\""},
        // Buffers and views.
        {"Base File.velvane-settings", "auto_indent", "true"},
        {"Base File.velvane-settings", "smart_indent", "true"},
        {"Base File.velvane-settings", "indent_to_bracket", "false"},
        {"Base File.velvane-settings", "trim_automatic_white_space", "true"},
        {"Base File.velvane-settings", "use_tab_stops", "true"},
        {"Base File.velvane-settings", "ensure_newline_at_eof_on_save", "false"},
        {"Base File.velvane-settings", "gutter", "true"},
        {"Base File.velvane-settings", "line_numbers", "false"},
        {"Base File.velvane-settings", "fold_buttons", "true"},
        {"Base File.velvane-settings", "fade_fold_buttons", "true"},
        {"Base File.velvane-settings", "highlight_line", "true"},
        {"Base File.velvane-settings", "match_brackets", "true"},
        {"Base File.velvane-settings", "match_selection", "true"},
        {"Base File.velvane-settings", "draw_shadows", "true"},
        {"Base File.velvane-settings", "scroll_past_end", "true"},
        {"Base File.velvane-settings", "drag_text", "true"},
        {"Base File.velvane-settings", "caret_style", "\"blink\""},
        {"Base File.velvane-settings", "indent_guide_options", "[]"},
        {"Base File.velvane-settings", "dictionary", "\"Packages/Language - English/en_US.dic\""},
        {"Base File.velvane-settings", "selection_description_column_type", "\"virtual\""},
        // Completion.
        {"Base File.velvane-settings", "auto_complete", "true"},
        {"Base File.velvane-settings", "auto_complete_size_limit", "1048576"},
        {"Base File.velvane-settings", "auto_complete_delay", "50"},
        {"Base File.velvane-settings", "auto_complete_when_likely", "true"},
        {"Base File.velvane-settings", "auto_complete_commit_on_tab", "false"},
        {"Base File.velvane-settings", "auto_complete_with_fields", "false"},
        {"Base File.velvane-settings", "auto_complete_include_snippets_when_typing", "false"},
        {"Base File.velvane-settings", "auto_complete_include_snippets", "true"},
        {"Base File.velvane-settings", "auto_complete_preserve_order", "\"some\""},
        {"Base File.velvane-settings", "auto_complete_use_history", "true"},
        {"Base File.velvane-settings", "mini_auto_complete", "false"},
        {"Base File.velvane-settings", "tab_completion", "false"},
        // Diffs.
        {"Diff.velvane-settings", "draw_white_space", "\"selection\""},
        {"Diff.velvane-settings", "color_scheme", "\"Ondrel.velvane-color-scheme\""},
    };
    for (const row& r : rows) {
        SP<settings> layered = settings_files.load(r.file);
        const value* found = layered->get(r.key);
        ASSERT_NE(found, nullptr) << r.file << " has no " << r.key;
        const value expected = parse_json(r.json).document;
        inline_buffer shown;
        found->write_json(shown);
        EXPECT_TRUE(found->equals(expected)) << r.file << " " << r.key << " is " << shown.str();
    }
    EXPECT_EQ(target.take(), std::vector<std::string>());
}

// The rules' colours by class, for the rules whose class is one word: the last rule of a class
// giving the property wins, as in matching.
std::map<std::string, std::string> plain_values(const compiled_theme& theme, const std::string& property) {
    std::map<std::string, std::string> out;
    for (const theme_rule& rule : theme.rules) {
        if (!rule.parents.empty() || rule.selector.required != 0)
            continue;
        for (const theme_plain_property& entry : rule.plain) {
            if (entry.name != property)
                continue;
            inline_buffer text;
            entry.setting.write_json(text);
            out[rule.selector.class_text] = text.str();
        }
    }
    return out;
}

TEST_F(shipped_packages_test, both_themes_compile_find_their_textures_and_differ_in_colour_only) {
    test_support::log_capture log;
    SP<settings> current = settings_files.load("Preferences.velvane-settings");
    const SP<compiled_theme> light = compile_theme("Corvane.velvane-theme", current);
    const SP<compiled_theme> dark = compile_theme("Corvane Dark.velvane-theme", current);
    for (const compiled_theme* theme : {light.get(), dark.get()}) {
        std::string errors;
        for (const load_error& error : theme->load_errors)
            errors += format_load_error(error) + "\n";
        EXPECT_EQ(errors, "");
        EXPECT_EQ(theme->pending(), 0);
    }
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("Unable to"), std::string::npos) << line;

    // The dark theme keeps the light one's rules and changes their colours; its one rule of its own
    // gives the window frame and menu bar the dark style.
    EXPECT_EQ(dark->rules.size(), light->rules.size() + 1);
    const std::map<std::string, std::string> light_tints = plain_values(*light, "layer0.tint");
    const std::map<std::string, std::string> dark_tints = plain_values(*dark, "layer0.tint");
    for (const char* surface : {"console_and_columns", "header", "details_panel", "side_bar_container"}) {
        ASSERT_TRUE(light_tints.count(surface)) << surface;
        EXPECT_NE(light_tints.at(surface), dark_tints.at(surface)) << surface;
    }
    EXPECT_NE(plain_values(*light, "fg").at("label_control"), plain_values(*dark, "fg").at("label_control"));
}

// Hints (the git output under the info area among them) are opaque bubbles in each theme's own
// colours, not the window's white; the side bar's tabs show no rule between two unchosen tabs while
// other tab rows keep theirs.
TEST_F(shipped_packages_test, hints_are_themed_bubbles_and_the_side_bar_tabs_have_no_rules_between_them) {
    SP<settings> current = settings_files.load("Preferences.velvane-settings");
    const SP<compiled_theme> light = compile_theme("Corvane.velvane-theme", current);
    const SP<compiled_theme> dark = compile_theme("Corvane Dark.velvane-theme", current);
    const std::map<std::string, std::string> light_tints = plain_values(*light, "layer0.tint");
    const std::map<std::string, std::string> dark_tints = plain_values(*dark, "layer0.tint");
    ASSERT_TRUE(light_tints.count("hint_control"));
    ASSERT_TRUE(dark_tints.count("hint_control"));
    EXPECT_NE(light_tints.at("hint_control"), dark_tints.at("hint_control"));

    for (const compiled_theme* theme : {light.get(), dark.get()}) {
        SP<themed_control> strip(new themed_control);
        strip->set_class("side_bar_tabs");
        SP<themed_control> side_bar_rule(new themed_control);
        side_bar_rule->set_class("tab_separator");
        strip->add_child(side_bar_rule.get());
        SP<themed_control> other_row(new themed_control);
        SP<themed_control> other_rule(new themed_control);
        other_rule->set_class("tab_separator");
        other_row->add_child(other_rule.get());
        strip->set_theme(const_cast<compiled_theme*>(theme));
        other_row->set_theme(const_cast<compiled_theme*>(theme));
        EXPECT_EQ(side_bar_rule->layer(0).opacity(), 0.0f);
        EXPECT_EQ(other_rule->layer(0).opacity(), 1.0f);
        SP<themed_control> hint(new themed_control);
        hint->set_class("hint_control bottom");
        hint->set_theme(const_cast<compiled_theme*>(theme));
        EXPECT_EQ(hint->layer(0).opacity(), 1.0f);
    }
}

} // namespace
} // namespace resources_test
