// The preferences page's constant tables and the texts made from them.
#include "corvane/client/pages/preferences/preference_tables.h"

#include "core/memory/inline_buffer.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kinds(std::initializer_list<value_kind> list) {
    uint32_t set = 0;
    for (value_kind k : list)
        set |= 1u << uint32_t(k);
    return set;
}

constexpr uint32_t string_kind = kinds({value_kind::string});
constexpr uint32_t integer_kind = kinds({value_kind::integer});
constexpr uint32_t boolean_kind = kinds({value_kind::boolean});

struct key_row {
    const char* key;
    uint32_t types;
    const char* title;        // null: made from the key
    const char* default_text; // null: inherited
};

const key_row key_rows[] = {
    {"theme", string_kind, nullptr, nullptr},
    {"font_face", string_kind, nullptr, nullptr},
    {"font_size", integer_kind, nullptr, nullptr},
    {"tab_size", integer_kind, nullptr, nullptr},
    {"translate_tabs_to_spaces", boolean_kind, "Tab Translation", nullptr},
    {"side_bar_layout", string_kind, nullptr, nullptr},
    {"render_commit_dialog_message_at_top", boolean_kind, "Commit Creation Message Position", "true"},
    {"hide_menu", boolean_kind, "Application Menu Visibility", "false"},
    {"themed_title_bar", boolean_kind, "Themed Title Bar", "true"},
    {"signature_error_highlighting", string_kind, "Commit Signature Error Highlighting",
     "\"invalid_signature\""},
    {"expand_merge_commits_by_default", boolean_kind, "Merge Commit Display", "false"},
    {"display_author_date", boolean_kind, "Commit Date Display", "false"},
    {"time_format", string_kind, nullptr, "\"system\""},
    {"spell_check", boolean_kind, nullptr, nullptr},
    {"dictionary", string_kind, nullptr, nullptr},
    {"rulers", kinds({value_kind::string, value_kind::array}), nullptr, nullptr},
    {"diff_style", string_kind, "Text Diff Style", "\"auto\""},
    {"image_diff_style", string_kind, "Default Image Diff Style", "\"side-by-side\""},
    {"auto_diff_style_min_chars", integer_kind, "Auto Diff Layout Minimum Characters", "80"},
    {"word_wrap", kinds({value_kind::boolean, value_kind::string}), nullptr, nullptr},
    {"draw_white_space", string_kind, "Whitespace Visibility", "\"selection\""},
    {"ignore_diff_white_space", boolean_kind, "Show Whitespace Changes", "false"},
    {"editor_path", string_kind, nullptr, "Quillon or System Default"},
    {"editor_argument_format", string_kind, nullptr, "\"${file}:${line}:${col}\""},
    {"editor_wait_args", string_kind, nullptr, "\"--wait\""},
    {"hardware_acceleration", string_kind, nullptr, "\"none\""},
    {"trim_trailing_white_space_on_save", boolean_kind, nullptr, "false"},
    {"always_show_command_status", boolean_kind, "Show Command Status", "false"},
    {"git_binary", string_kind, nullptr, "bundled"},
    {"ssh_path", string_kind, "SSH Path", "None"},
};

struct caption_row {
    const char* key;
    const char* json;
    const char* caption;
    bool choice; // false: a caption only (the two booleans shown as true and false)
};

const caption_row caption_rows[] = {
    {"draw_white_space", "\"selection\"", "Visible in selection", true},
    {"draw_white_space", "\"all\"", "Always visible", true},
    {"draw_white_space", "\"none\"", "Never visible", true},
    {"diff_style", "\"auto\"", "Auto - select diff layout based on available width", true},
    {"diff_style", "\"inline\"", "Inline", true},
    {"diff_style", "\"side-by-side\"", "Side by side", true},
    {"word_wrap", "\"auto\"", "Auto - apply word wrapping to text files only", true},
    {"word_wrap", "true", "Enabled", true},
    {"word_wrap", "false", "Disabled", true},
    {"image_diff_style", "\"side-by-side\"", "Side by side", true},
    {"image_diff_style", "\"onion-skin\"", "Onion skin", true},
    {"signature_error_highlighting", "\"invalid_signature\"", "Invalid Signature", true},
    {"signature_error_highlighting", "\"no_public_key\"", "Invalid Signature, or Missing Public Key", true},
    {"signature_error_highlighting", "\"no_signature\"",
     "No Signature, Invalid Signature, or Missing Public Key", true},
    {"translate_tabs_to_spaces", "false", "Don't translate tabs", true},
    {"translate_tabs_to_spaces", "true", "Translate tabs to spaces", true},
    {"expand_merge_commits_by_default", "false", "Collapse by default", true},
    {"expand_merge_commits_by_default", "true", "Expand by default", true},
    {"render_commit_dialog_message_at_top", "true", "Top", true},
    {"render_commit_dialog_message_at_top", "false", "Bottom", true},
    {"side_bar_layout", "\"tabs\"", "One column", true},
    {"side_bar_layout", "\"commit_graph_as_column\"", "Two columns, files on left", true},
    {"side_bar_layout", "\"locations_as_column\"", "Two columns, files on right", true},
    {"side_bar_layout", "\"columns\"", "Three columns", true},
    {"time_format", "\"system\"", "System", true},
    {"time_format", "\"12h\"", "12 hour", true},
    {"time_format", "\"24h\"", "24 hour", true},
    {"theme", "\"Corvane.velvane-theme\"", "Light (Corvane.velvane-theme)", true},
    {"theme", "\"Corvane Dark.velvane-theme\"", "Dark (Corvane Dark.velvane-theme)", true},
    {"theme", "\"auto\"", "Auto – switches to match the OS appearance", true},
    {"hardware_acceleration", "\"none\"", "Disabled", true},
    {"hardware_acceleration", "\"opengl\"", "Enabled - OpenGL", true},
    {"git_binary", "\"system\"", "System", true},
    {"git_binary", "\"bundled\"", "Bundled", true},
    {"hide_menu", "false", "Always visible", true},
    {"hide_menu", "true", "Hidden unless Alt is pressed", true},
    {"themed_title_bar", "false", "Disabled", true},
    {"themed_title_bar", "true", "Enabled", true},
    {"trim_trailing_white_space_on_save", "false", "Disabled", true},
    {"trim_trailing_white_space_on_save", "true", "Enabled", true},
    {"always_show_command_status", "false", "Only on failure", true},
    {"always_show_command_status", "true", "Always", true},
    {"ignore_diff_white_space", "false", "Show", true},
    {"ignore_diff_white_space", "true", "Hide", true},
    {"spell_check", "true", "Enabled", false},
    {"spell_check", "false", "Disabled", false},
    {"display_author_date", "true", "Author date", false},
    {"display_author_date", "false", "Commit date", false},
};

struct help_row {
    const char* key;
    const char* text;
};

const help_row help_rows[] = {
    {"theme", "Controls the look of the application"},
    {"dictionary", "The dictionary file for commit message spell checking"},
    {"rulers", "The columns that rulers are displayed in for the commit message\ne.g: 50, 72 will display a "
               "ruler in columns 50 and 72"},
    {"draw_white_space", "Determines whether white space characters are visible in diffs"},
    {"tab_size", "The number of spaces a tab is equivalent to"},
    {"translate_tabs_to_spaces", "Whether spaces replace tab when typing"},
    {"auto_diff_style_min_chars",
     "The minimum number of visible characters required for side-by-side diffs to display"},
    {"render_commit_dialog_message_at_top",
     "Whether the commit message is displayed at the top or bottom of the commit creation page"},
    {"ignore_diff_white_space", "Whether to show whitespace changes in diffs"},
    {"expand_merge_commits_by_default", "Whether merge commits are expanded or collapsed by default"},
    {"time_format", "Display time in either 12 hour or 24 hour format"},
    {"trim_trailing_white_space_on_save",
     "Trim trailing white space when saving while resolving merge conflicts"},
    {"always_show_command_status", "Show the status of a git command, including the output"},
    {"editor_path",
     "Path to the editor for opening files\nWhen not set, Quillon or the system default is used"},
    {"editor_argument_format",
     "The editors command-line argument format.\ne.g: \"${file}:${line}:${col}\", \"${file} "
     "+${line}:${col}\", or \"${file} --line ${line}\"\nCheck the editor documentation for command-line "
     "formatting arguments"},
    {"editor_wait_args", "The editors command-line argument used to wait for the files to be closed before "
                         "returning.\ne.g: \"--wait\"\nCheck the editor documentation for the correct wait "
                         "argument."},
    {"hardware_acceleration", "Enables hardware accelerated rendering.\nThis moves rendering to your GPU, "
                              "allowing for faster rendering at higher resolutions."},
    {"ssh_path", "Used to set the GIT_SSH environment variable.\nWhen set, Git will run this program instead "
                 "of ssh."},
    {"signature_error_highlighting", "Used to set which signature states should be highlighted as an error"},
    {"git_binary", "Which Git binary to use for Git commands.\nUse \"system\" for the system version, or "
                   "\"bundled\" for the bundled version."},
    {"themed_title_bar", "Enables theming of the title bar to match the selected theme."},
    {"hide_menu",
     "Controls the visibility of the application menu.\nNote: using a themed title bar will hide "
     "the menu irrespective of this setting."},
};

const key_row* find_key(const std::string& key) {
    for (const key_row& row : key_rows) {
        if (key == row.key)
            return &row;
    }
    return nullptr;
}

const char* const preferences_file = "Preferences.velvane-settings";

std::string strip_both_ends(std::string text, char c) {
    while (!text.empty() && text.front() == c)
        text.erase(text.begin());
    while (!text.empty() && text.back() == c)
        text.pop_back();
    return text;
}

} // namespace

const preference_section_items& preference_section(int32_t section) {
    static const preference_section_items sections[preferences_section_count] = {
        {"General",
         preferences_file,
         {"theme", "font_face", "font_size", "tab_size", "translate_tabs_to_spaces"}},
        {"Layout",
         preferences_file,
         {"side_bar_layout", "render_commit_dialog_message_at_top", "hide_menu", "themed_title_bar"}},
        {"Diffs",
         "Diff.velvane-settings",
         {"diff_style", "image_diff_style", "auto_diff_style_min_chars", "word_wrap", "draw_white_space",
          "ignore_diff_white_space"}},
        {"Commits",
         preferences_file,
         {"signature_error_highlighting", "expand_merge_commits_by_default", "display_author_date",
          "time_format"}},
        {"Commit Messages", "Commit Message.velvane-settings", {"spell_check", "dictionary", "rulers"}},
        {"Editor", preferences_file, {"editor_path", "editor_argument_format", "editor_wait_args"}},
        {"Advanced",
         preferences_file,
         {"hardware_acceleration", "trim_trailing_white_space_on_save", "always_show_command_status",
          "git_binary", "ssh_path"}},
    };
    return sections[std::clamp(section, 0, preferences_section_count - 1)];
}

const char* preference_file_of(const std::string& key, int32_t section) {
    for (const char* moved :
         {"image_diff_style", "diff_style", "auto_diff_style_min_chars", "ignore_diff_white_space"}) {
        if (key == moved)
            return preferences_file;
    }
    return preference_section(section).file;
}

std::optional<pref_type_data> preference_type(const std::string& key) {
    const key_row* row = find_key(key);
    if (!row)
        return std::nullopt;
    return pref_type_data{key, row->types};
}

std::string preference_title(const std::string& key) {
    if (const key_row* row = find_key(key); row && row->title)
        return row->title;
    std::string title = key;
    bool word_start = true;
    for (char& c : title) {
        if (c == '_')
            c = ' ';
        if (word_start && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!word_start && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        word_start = c == ' ';
    }
    return title;
}

std::string preference_help_text(const std::string& key) {
    for (const help_row& row : help_rows) {
        if (key == row.key)
            return row.text;
    }
    return {};
}

std::vector<std::string> preference_choices(const std::string& key) {
    std::vector<std::string> out;
    for (const caption_row& row : caption_rows) {
        if (row.choice && key == row.key)
            out.emplace_back(row.json);
    }
    return out;
}

bool is_path_preference(const std::string& key) {
    return key == "editor_path" || key == "git_binary" || key == "ssh_path";
}

std::string preference_value_caption(const pref_type_data& pref, const std::string& text) {
    for (const caption_row& row : caption_rows) {
        if (pref.name == row.key && text == row.json)
            return row.caption;
    }
    if (pref.accepts(value_kind::array))
        return strip_both_ends(strip_both_ends(text, '['), ']');
    if (pref.accepts(value_kind::string))
        return strip_both_ends(text, '"');
    return text;
}

std::optional<std::string> preference_value_of_caption(const std::string& key, const std::string& caption) {
    for (const caption_row& row : caption_rows) {
        if (key == row.key && caption == row.caption)
            return std::string(row.json);
    }
    return std::nullopt;
}

std::string json_text(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

namespace {

// The value the layers below the object give the key: its parents, last added first.
const value* inherited_value(const settings& values, const std::string& key) {
    const auto& parents = values.parents();
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        if (const value* found = (*it)->get(key))
            return found;
    }
    return nullptr;
}

} // namespace

std::string preference_default_text(const pref_type_data& pref, const settings& values,
                                    const settings* preferences) {
    if (const key_row* row = find_key(pref.name); row && row->default_text)
        return row->default_text;
    if (const value* inherited = inherited_value(values, pref.name))
        return json_text(*inherited);
    if (preferences) {
        if (const value* inherited = inherited_value(*preferences, pref.name))
            return json_text(*inherited);
    }
    return {};
}
