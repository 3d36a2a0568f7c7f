// The preferences page's constant tables and the texts made from them.
#include "corvane/client/pages/preferences/preference_tables.h"

#include "core/text/inline_buffer.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

// Each preference the page shows, all it says of it in one place: the sections list their keys in
// this order.
const preference_record records[] = {
    {.preference = prefs::theme,
     .section = preferences_page_section::general,
     .help = "Controls the look of the application",
     .values = {{"\"Corvane.velvane-theme\"", "Light (Corvane.velvane-theme)"},
                {"\"Corvane Dark.velvane-theme\"", "Dark (Corvane Dark.velvane-theme)"},
                {"\"auto\"", "Auto – switches to match the OS appearance"}}},
    {.preference = prefs::font_face, .section = preferences_page_section::general},
    {.preference = prefs::font_size, .section = preferences_page_section::general},
    {.preference = prefs::tab_size,
     .section = preferences_page_section::general,
     .help = "The number of spaces a tab is equivalent to"},
    {.preference = prefs::translate_tabs_to_spaces,
     .section = preferences_page_section::general,
     .title = "Tab Translation",
     .help = "Whether spaces replace tab when typing",
     .values = {{"false", "Don't translate tabs"}, {"true", "Translate tabs to spaces"}}},
    {.preference = prefs::side_bar_layout,
     .section = preferences_page_section::layout,
     .values = {{"\"tabs\"", "One column"},
                {"\"commit_graph_as_column\"", "Two columns, files on left"},
                {"\"locations_as_column\"", "Two columns, files on right"},
                {"\"columns\"", "Three columns"}}},
    {.preference = prefs::render_commit_dialog_message_at_top,
     .section = preferences_page_section::layout,
     .title = "Commit Creation Message Position",
     .help = "Whether the commit message is displayed at the top or bottom of the commit creation page",
     .values = {{"true", "Top"}, {"false", "Bottom"}}},
    {.preference = prefs::hide_menu,
     .section = preferences_page_section::layout,
     .title = "Application Menu Visibility",
     .help = "Controls the visibility of the application menu.\nNote: using a themed title bar will hide "
             "the menu irrespective of this setting.",
     .values = {{"false", "Always visible"}, {"true", "Hidden unless Alt is pressed"}}},
    {.preference = prefs::themed_title_bar,
     .section = preferences_page_section::layout,
     .title = "Themed Title Bar",
     .help = "Enables theming of the title bar to match the selected theme.",
     .values = {{"false", "Disabled"}, {"true", "Enabled"}}},
    {.preference = prefs::diff_style,
     .section = preferences_page_section::diffs,
     .title = "Text Diff Style",
     .values = {{"\"auto\"", "Auto - select diff layout based on available width"},
                {"\"inline\"", "Inline"},
                {"\"side-by-side\"", "Side by side"}}},
    {.preference = prefs::image_diff_style,
     .section = preferences_page_section::diffs,
     .title = "Default Image Diff Style",
     .values = {{"\"side-by-side\"", "Side by side"}, {"\"onion-skin\"", "Onion skin"}}},
    {.preference = prefs::auto_diff_style_min_chars,
     .section = preferences_page_section::diffs,
     .title = "Auto Diff Layout Minimum Characters",
     .help = "The minimum number of visible characters required for side-by-side diffs to display"},
    {.preference = prefs::word_wrap,
     .section = preferences_page_section::diffs,
     .values = {{"\"auto\"", "Auto - apply word wrapping to text files only"},
                {"true", "Enabled"},
                {"false", "Disabled"}}},
    {.preference = prefs::draw_white_space,
     .section = preferences_page_section::diffs,
     .title = "Whitespace Visibility",
     .help = "Determines whether white space characters are visible in diffs",
     .values = {{"\"selection\"", "Visible in selection"},
                {"\"all\"", "Always visible"},
                {"\"none\"", "Never visible"}}},
    {.preference = prefs::ignore_diff_white_space,
     .section = preferences_page_section::diffs,
     .title = "Show Whitespace Changes",
     .help = "Whether to show whitespace changes in diffs",
     .values = {{"false", "Show"}, {"true", "Hide"}}},
    {.preference = prefs::signature_error_highlighting,
     .section = preferences_page_section::commits,
     .title = "Commit Signature Error Highlighting",
     .help = "Used to set which signature states should be highlighted as an error",
     .values = {{"\"invalid_signature\"", "Invalid Signature"},
                {"\"no_public_key\"", "Invalid Signature, or Missing Public Key"},
                {"\"no_signature\"", "No Signature, Invalid Signature, or Missing Public Key"}}},
    {.preference = prefs::expand_merge_commits_by_default,
     .section = preferences_page_section::commits,
     .title = "Merge Commit Display",
     .help = "Whether merge commits are expanded or collapsed by default",
     .values = {{"false", "Collapse by default"}, {"true", "Expand by default"}}},
    {.preference = prefs::display_author_date,
     .section = preferences_page_section::commits,
     .title = "Commit Date Display",
     .values = {{"true", "Author date", false}, {"false", "Commit date", false}}},
    {.preference = prefs::time_format,
     .section = preferences_page_section::commits,
     .help = "Display time in either 12 hour or 24 hour format",
     .values = {{"\"system\"", "System"}, {"\"12h\"", "12 hour"}, {"\"24h\"", "24 hour"}}},
    {.preference = prefs::spell_check,
     .section = preferences_page_section::commit_messages,
     .values = {{"true", "Enabled", false}, {"false", "Disabled", false}}},
    {.preference = prefs::dictionary,
     .section = preferences_page_section::commit_messages,
     .help = "The dictionary file for commit message spell checking"},
    {.preference = prefs::rulers,
     .section = preferences_page_section::commit_messages,
     .help = "The columns that rulers are displayed in for the commit message\ne.g: 50, 72 will display a "
             "ruler in columns 50 and 72"},
    {.preference = prefs::editor_path,
     .section = preferences_page_section::editor,
     .default_caption = "Quillon or System Default",
     .help = "Path to the editor for opening files\nWhen not set, Quillon or the system default is used",
     .path = true},
    {.preference = prefs::editor_argument_format,
     .section = preferences_page_section::editor,
     .help =
         "The editors command-line argument format.\ne.g: \"${file}:${line}:${col}\", \"${file} "
         "+${line}:${col}\", or \"${file} --line ${line}\"\nCheck the editor documentation for command-line "
         "formatting arguments"},
    {.preference = prefs::editor_wait_args,
     .section = preferences_page_section::editor,
     .help = "The editors command-line argument used to wait for the files to be closed before "
             "returning.\ne.g: \"--wait\"\nCheck the editor documentation for the correct wait "
             "argument."},
    {.preference = prefs::hardware_acceleration,
     .section = preferences_page_section::advanced,
     .help = "Enables hardware accelerated rendering.\nThis moves rendering to your GPU, "
             "allowing for faster rendering at higher resolutions.",
     .values = {{"\"none\"", "Disabled"}, {"\"opengl\"", "Enabled - OpenGL"}}},
    {.preference = prefs::trim_trailing_white_space_on_save,
     .section = preferences_page_section::advanced,
     .help = "Trim trailing white space when saving while resolving merge conflicts",
     .values = {{"false", "Disabled"}, {"true", "Enabled"}}},
    {.preference = prefs::always_show_command_status,
     .section = preferences_page_section::advanced,
     .title = "Show Command Status",
     .help = "Show the status of a git command, including the output",
     .values = {{"false", "Only on failure"}, {"true", "Always"}}},
    {.preference = prefs::git_binary,
     .section = preferences_page_section::advanced,
     .help = "Which Git binary to use for Git commands.\nUse \"system\" for the system version, or "
             "\"bundled\" for the bundled version.",
     .values = {{"\"system\"", "System"}, {"\"bundled\"", "Bundled"}},
     .path = true},
    {.preference = prefs::ssh_path,
     .section = preferences_page_section::advanced,
     .title = "SSH Path",
     .default_caption = "None",
     .help = "Used to set the GIT_SSH environment variable.\nWhen set, Git will run this program instead "
             "of ssh.",
     .path = true},
};

// Compares the text of the keys, not their pointers, and returns the first match or null for a key
// without a record. The result points into the static table, so callers may keep it but don't own
// it.
const preference_record* find_record(const std::string& key) {
    for (const preference_record& record : records) {
        if (key == record.preference.key)
            return &record;
    }
    return nullptr;
}

// Removes every leading and trailing c, not just one of each, and leaves those in the middle. Text
// made of nothing but c ends up empty, which is why both loops test for that before looking at a
// character.
std::string strip_both_ends(std::string text, char c) {
    while (!text.empty() && text.front() == c)
        text.erase(text.begin());
    while (!text.empty() && text.back() == c)
        text.pop_back();
    return text;
}

} // namespace

// This constructor and the three after it are implicit, which lets the table name a typed
// preference directly. The key and file pointers are copied without their text, so the strings
// they point to must live as long as the record.
shown_preference::shown_preference(const prefs::bool_preference& typed)
    : key(typed.key), types(prefs::kinds({value_kind::boolean})), file(typed.file),
      default_value(typed.default_value) {}

shown_preference::shown_preference(const prefs::int_preference& typed)
    : key(typed.key), types(prefs::kinds({value_kind::integer})), file(typed.file),
      default_value(typed.default_value) {}

shown_preference::shown_preference(const prefs::string_preference& typed)
    : key(typed.key), types(prefs::kinds({value_kind::string})), file(typed.file),
      default_value(typed.default_value) {}

// The one constructor that takes several kinds from its source and leaves default_value unset;
// preference_default_text then goes on to the caption or the settings layers.
shown_preference::shown_preference(const prefs::layered_preference& typed)
    : key(typed.key), types(typed.value_kinds), file(typed.file) {}

std::span<const preference_record> preference_records() {
    return records;
}

const preference_section_items& preference_section(int32_t section) {
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // first call has to come after records has been initialised, because the keys are copied from
    // it just once.
    static const std::vector<preference_section_items> sections = [] {
        // The order here must match the numbers of preferences_page_section, since a record's
        // section is used below as an index into this list. A new section needs an entry at its
        // own position and a matching preferences_section_count.
        std::vector<preference_section_items> out = {
            {"General", prefs::preferences_file, {}},
            {"Layout", prefs::preferences_file, {}},
            {"Diffs", prefs::diff_file, {}},
            {"Commits", prefs::preferences_file, {}},
            {"Commit Messages", prefs::commit_message_file, {}},
            {"Editor", prefs::preferences_file, {}},
            {"Advanced", prefs::preferences_file, {}},
        };
        // Keys are appended in table order, so moving a record within the table moves it on the
        // page. The index isn't checked: a section number without an entry above would write
        // outside the vector.
        for (const preference_record& record : records)
            out[size_t(record.section)].keys.push_back(record.preference.key);
        return out;
    }();
    // Out-of-range numbers go to the nearest section: -1 gives "General" and 9 gives "Advanced".
    return sections[size_t(std::clamp(section, 0, preferences_section_count - 1))];
}

const char* preference_file_of(const std::string& key, int32_t section) {
    // The section matters only for a key that has no record; for the others the record decides,
    // whichever section was passed.
    if (const preference_record* record = find_record(key))
        return record->preference.file;
    return preference_section(section).file;
}

std::optional<pref_type_data> preference_type(const std::string& key) {
    const preference_record* record = find_record(key);
    if (!record)
        return std::nullopt;
    // Copies the name and the kind bits, so the result doesn't depend on the lifetime of the
    // caller's key.
    return pref_type_data{key, record->preference.types};
}

std::string preference_title(const std::string& key) {
    // A record without a title falls through to the generated one, just as a key without a record
    // does.
    if (const preference_record* record = find_record(key); record && record->title)
        return record->title;
    // Each underscore becomes a space, the first letter of each word becomes a capital and the
    // other letters become small: "tab_size" gives "Tab Size", and "ssh_path" would give "Ssh
    // Path", which is why that record has a title of its own. Only the ASCII letters a to z and A
    // to Z change case.
    std::string title = key;
    bool word_start = true;
    for (char& c : title) {
        // Replaced before the test at the end of the loop, which looks for a space to know that
        // the next character starts a word.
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
    // The null test is needed because a std::string can't be made from a null pointer.
    if (const preference_record* record = find_record(key); record && record->help)
        return record->help;
    return {};
}

std::vector<std::string> preference_choices(const std::string& key) {
    std::vector<std::string> out;
    if (const preference_record* record = find_record(key)) {
        for (const preference_value& v : record->values) {
            // Values marked as captions only are left out. prefs::spell_check has two values, both
            // marked so, and therefore gives an empty list although preference_value_caption still
            // finds its captions.
            if (v.choice)
                out.emplace_back(v.json);
        }
    }
    return out;
}

bool is_path_preference(const std::string& key) {
    const preference_record* record = find_record(key);
    return record && record->path;
}

// Turns stored JSON text into what the user reads; set_preference_text does the reverse. With the
// time format key, "24h" in quotes becomes 24 hour, while a value missing from the table, such as
// the array [50,72], loses its brackets and shows as 50,72.
std::string preference_value_caption(const pref_type_data& pref, const std::string& text) {
    if (const preference_record* record = find_record(pref.name)) {
        for (const preference_value& v : record->values) {
            // The match is on the exact text, so the table has to spell each value as compact
            // JSON, with the quotes for strings and without spaces around it. Otherwise the
            // caption is never found and the raw value shows.
            if (text == v.json)
                return v.caption;
        }
    }
    // Arrays are tested before strings, in the same order as in set_preference_text, so a key that
    // accepts both is treated alike in the two directions. The quotes of strings inside an array
    // are kept, because the brackets put back later don't restore them.
    if (pref.accepts(value_kind::array))
        return strip_both_ends(strip_both_ends(text, '['), ']');
    // A key that accepts strings and other kinds can come here with a number or a boolean; it has
    // no quotes to lose and passes unchanged.
    if (pref.accepts(value_kind::string))
        return strip_both_ends(text, '"');
    return text;
}

// Captions must differ within one record, since the first match wins, but two keys may share one:
// "Enabled" is "opengl" in quotes for hardware acceleration and true for the themed title bar.
std::optional<std::string> preference_value_of_caption(const std::string& key, const std::string& caption) {
    if (const preference_record* record = find_record(key)) {
        for (const preference_value& v : record->values) {
            // Values that aren't offered as choices match too, so the text "Author date" still
            // gives true.
            if (caption == v.caption)
                return std::string(v.json);
        }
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
    // The object's own value is deliberately not looked at: the result is what would apply if the
    // user's value were removed.
    const auto& parents = values.parents();
    // Walks backwards because a parent added later overrides an earlier one, so the first hit is
    // the value in effect among the parents.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        if (const value* found = (*it)->get(key))
            return found;
    }
    return nullptr;
}

} // namespace

// Tries the sources from the most specific to the most general and stops at the first that has
// something. The result is JSON text except in two cases, a path's typed default and a default
// caption, which are already plain words.
std::string preference_default_text(const pref_type_data& pref, const settings& values,
                                    const settings* preferences) {
    if (const preference_record* record = find_record(pref.name)) {
        const value& typed = record->preference.default_value;
        // A path is returned without JSON quotes or escapes. A path record whose default isn't a
        // string goes on to the tests below.
        if (record->path && typed.is_string())
            return typed.string_value();
        // Null means that the record has no typed default. A default of false or 0 isn't null, so
        // it is returned here as "false" or "0".
        if (!typed.is_null())
            return json_text(typed);
        // Comes before the layers, so a record with a caption and no typed default shows that
        // caption even when a parent has a value for the key.
        if (record->default_caption)
            return record->default_caption;
    }
    if (const value* inherited = inherited_value(values, pref.name))
        return json_text(*inherited);
    // May be null, in which case there is no second place to look. Its own value for the key is
    // skipped as well, since inherited_value reads nothing but parents.
    if (preferences) {
        if (const value* inherited = inherited_value(*preferences, pref.name))
            return json_text(*inherited);
    }
    return {};
}
