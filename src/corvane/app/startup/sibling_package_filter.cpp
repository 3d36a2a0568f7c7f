/*
 * Turns two tables of name patterns into the include and exclude lists of one filter. The tables
 * work as a pair: "*.velvane-settings" in the first lets in every settings file, and the second
 * takes back those that configure the editor.
 */
#include "corvane/app/startup/sibling_package_filter.h"

namespace {

// A settings file named after a syntax, say "Python.velvane-settings", matches here and nothing in
// the excluded table. A further editor settings file would need its own entry there.
constexpr const char* included[] = {
    "*.velvane-syntax", "*.tmLanguage", "*.velvane-color-scheme", "*.tmTheme", "*.velvane-settings",
};

// The editor's own settings: its preferences, widgets, panels and modes.
constexpr const char* excluded[] = {
    "Base File.velvane-settings",
    "Global.velvane-settings",
    "Preferences.velvane-settings",
    "Preferences (Linux).velvane-settings",
    "Preferences (OSX).velvane-settings",
    "Preferences (Windows).velvane-settings",
    "Distraction Free.velvane-settings",
    "Widget.velvane-settings",
    "Widget - *.velvane-settings",
    "Regex Widget.velvane-settings",
    "Regex Replace Widget.velvane-settings",
    "Console Input Widget.velvane-settings",
    "Minimap.velvane-settings",
    "Commit Message.velvane-settings",
    "Commit Message (Read Only).velvane-settings",
    "Search Widget.velvane-settings",
    "File Mode.velvane-settings",
};

} // namespace

file_pattern_filter make_sibling_package_filter() {
    file_pattern_filter filter;
    for (const char* text : included)
        filter.include.push_back(make_file_pattern(text));
    for (const char* text : excluded)
        filter.exclude.push_back(make_file_pattern(text));
    return filter;
}
