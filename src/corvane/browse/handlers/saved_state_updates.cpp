// The browse page's update for restoring the saved page state and reading the settings.
#include "corvane/browse/handlers/saved_state_updates.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/settings/preference_defaults.h"

#include <cctype>

namespace {

// Keys are read only when present with the expected type; anything else leaves the field.
void read_bool(const value::object& state, const char* key, bool& field) {
    // Nothing is converted: a number or the string "true" leaves the field alone. The value a
    // caller puts in the field beforehand therefore serves as the default.
    auto found = state.find(key);
    if (found != state.end() && found->second.is_boolean())
        field = found->second.boolean_value();
}

// The pointer leads into the given object and is good only while that entry exists. A key that
// holds a null value still gives a non-null pointer, so callers check the type too.
const value* find_key(const value::object& state, const char* key) {
    auto found = state.find(key);
    return found == state.end() ? nullptr : &found->second;
}

// A preference is read only when present with its record's type; anything else leaves the field.
void read_preference(const value::object& values, const prefs::bool_preference& pref, bool& field) {
    read_bool(values, pref.key, field);
}

// Unlike the bool form, this reports whether a value was read, so a caller can tell a missing key
// from a stored text that equals the default.
bool read_preference(const value::object& values, const prefs::string_preference& pref, std::string& field) {
    const value* found = find_key(values, pref.key);
    if (!found || !found->is_string())
        return false;
    field = found->string_value();
    return true;
}

// Accepts full ids only: a 7-digit abbreviation fails on length, and forty zeros fail the last
// test.
bool is_commit_hex(const std::string& text) {
    if (text.size() != 40)
        return false;
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return text.find_first_not_of('0') != std::string::npos;
}

} // namespace

// Each key is handled on its own, so a partial or damaged state restores what it can and leaves
// the other fields as they were.
void restore_page_state(saved_state_parts page, const value::object& state) {
    browse_layout_state& layout = page.layout();
    browse_refs_state& refs = page.refs();
    // Both keys set the same field and the second wins: false under "locations_bar_visible" and
    // true under "side_bar_visible" leaves the bar visible.
    read_bool(state, "locations_bar_visible", layout.side_bar_visible);
    read_bool(state, "side_bar_visible", layout.side_bar_visible);
    read_bool(state, "refs_filter_visible", refs.refs_filter_visible);
    if (const value* filter = find_key(state, "refs_filter"); filter && filter->is_string())
        refs.refs_filter = filter->string_value();
    if (const value* messages = find_key(state, "previous_commit_messages");
        messages && messages->is_array()) {
        // The old list is dropped only once an array has been found. An empty array therefore
        // clears the messages, while a missing key keeps them.
        page.message().previous_commit_messages.clear();
        for (const value& message : messages->elements())
            if (message.is_string())
                page.message().previous_commit_messages.push_back(message.string_value());
    }
    page.working().table_of_contents.restore_state(state);
    read_bool(state, "show_untracked_files", layout.show_untracked_files);
    // Only a saved true switches the tab; false leaves the current one. If both tab flags are
    // true, locations wins because it is read last.
    bool selected = false;
    read_bool(state, "table_of_contents_tab_selected", selected);
    if (selected)
        layout.side_bar_tab = side_bar_tab_kind::table_of_contents;
    // Without this reset, a true from the first key would carry over when the second is missing
    // and select the wrong tab.
    selected = false;
    read_bool(state, "locations_tab_selected", selected);
    if (selected)
        layout.side_bar_tab = side_bar_tab_kind::locations;
    bool tree_mode = false;
    read_bool(state, "table_of_contents_tree_mode", tree_mode);
    if (tree_mode)
        layout.toc_mode = true;
    if (const value* saved = find_key(state, "sidebar"))
        layout.side_bar_state = *saved;
    if (const value* saved = find_key(state, "command_history"))
        page.command_history().command_history_state = *saved;
    // The page keeps its own choice under the preference's key.
    read_bool(state, prefs::ignore_diff_white_space.key, page.file_view().ignore_diff_white_space);
    if (const value* message = find_key(state, "commit_message"); message && message->is_string())
        page.message().commit_message = message->string_value();
    if (const value* excluded = find_key(state, "excluded_refs"); excluded && excluded->is_object()) {
        for (const auto& [name, hidden] : excluded->members()) {
            if (!hidden.is_boolean())
                continue;
            // Names that parse to the kind "other" are skipped, as are flags that are not
            // booleans.
            ostrel::owning_parsed_ref ref = ostrel::parse_ref(substring(name)).to_owning();
            if (ref.kind == ostrel::ref_kind::other)
                continue;
            // A parsed name that is empty or ends in a slash is a prefix: "feature/" goes to the
            // prefixes and "feature/x" to the exact refs. A flag of false is stored as well.
            const bool prefix = ref.name.empty() || ref.name.back() == '/';
            (prefix ? refs.excluded_ref_prefixes : refs.excluded_refs).insert(ref, hidden.boolean_value());
        }
        // Runs once after the loop, when both sets are complete.
        refs.update_shown_refs();
    }
    if (const value* expanded = find_key(state, "expanded_refs"); expanded && expanded->is_object())
        for (const auto& [name, flag] : expanded->members())
            if (flag.is_boolean())
                refs.expanded_refs.insert(name, flag.boolean_value());
    if (const value* commits = find_key(state, "expanded_commits"); commits && commits->is_object()) {
        // The lock lasts for the whole loop, since each commit node is looked up or added through
        // it.
        const locked_graph locked = page.mode().lock_graph();
        for (const auto& [hex, flag] : commits->members()) {
            // The check must come first, because the conversion below reads exactly 40 characters
            // from the text.
            if (!is_commit_hex(hex) || !flag.is_boolean())
                continue;
            // A commit the graph does not have yet gets a node here, since the expansion flags are
            // keyed by node pointer.
            commit_summary* node =
                locked.get_or_add_commit(ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
            page.history().history.merge_expansion[node] = flag.boolean_value();
        }
    }
    if (const value* search = find_key(state, "search"); search && search->is_object())
        page.mode().search_input.load_state(search->members());
}

void load_page_settings(settings_parts page, const value::object& values, browse_page_changes& changes) {
    browse_history_state& history = page.history();
    browse_layout_state& layout = page.layout();
    browse_file_view_state& file_view = page.file_view();
    browse_location_state& location = page.location();
    // Starting from the default means that removing the preference brings the default back instead
    // of keeping the last value.
    bool expand = prefs::expand_merge_commits_by_default.default_value;
    read_preference(values, prefs::expand_merge_commits_by_default, expand);
    // The history is laid out again only if the value changed, and the new value is stored before
    // the relayout runs.
    if (expand != history.history.expand_merges_by_default) {
        history.history.expand_merges_by_default = expand;
        rebuild_keeping_selection(
            page, [&] { history.history.relayout(&history.lane_state, changes.list(change_list::history)); },
            nullptr);
    }
    // "columns" turns on both flags below, each specific name turns on one, and an unknown text
    // turns off both.
    std::string side_bar_layout = "locations_as_column";
    if (const value* v = find_key(values, prefs::side_bar_layout.key); v && v->is_string())
        side_bar_layout = v->string_value();
    layout.locations_as_column = side_bar_layout == "locations_as_column" || side_bar_layout == "columns";
    layout.commit_graph_as_column =
        side_bar_layout == "commit_graph_as_column" || side_bar_layout == "columns";
    const bool previous = file_view.ignore_diff_white_space_default;
    read_preference(values, prefs::ignore_diff_white_space, file_view.ignore_diff_white_space_default);
    // A new default, or the first load, replaces the page's own choice. On later loads with the
    // same default the choice stays: with the default still false, a page set to true remains
    // true.
    if (file_view.ignore_diff_white_space_default != previous || !file_view.settings_loaded)
        file_view.ignore_diff_white_space = file_view.ignore_diff_white_space_default;
    location.display_author_date = prefs::display_author_date.default_value;
    read_preference(values, prefs::display_author_date, location.display_author_date);
    std::string time_format = prefs::time_format.default_value;
    read_preference(values, prefs::time_format, time_format);
    // Any text other than "24h" or "12h" falls back to the system clock format.
    location.time_format = time_format == "24h"   ? clock_format::twenty_four_hour
                           : time_format == "12h" ? clock_format::twelve_hour
                                                  : clock_format::system;
    page.command_history().always_show_command_status = prefs::always_show_command_status.default_value;
    read_preference(values, prefs::always_show_command_status,
                    page.command_history().always_show_command_status);
    // Without the key the style in use stays.
    if (std::string style; read_preference(values, prefs::image_diff_style, style)) {
        // An unknown style changes nothing, just like a missing key.
        if (style == "side-by-side")
            file_view.image_diff_state.set_default_style(image_diff_side_by_side);
        else if (style == "onion-skin")
            file_view.image_diff_state.set_default_style(image_diff_onion_skin);
    }
    std::string highlighting = prefs::signature_error_highlighting.default_value;
    read_preference(values, prefs::signature_error_highlighting, highlighting);
    // The settings are graded: "no_signature" turns on both highlights, "no_public_key" only the
    // one for missing keys, and any other text neither.
    file_view.highlight_unsigned = highlighting == "no_signature";
    file_view.highlight_missing_key = highlighting == "no_signature" || highlighting == "no_public_key";
    // Must come after the white space step above, which uses this flag to recognise the first
    // load.
    file_view.settings_loaded = true;
}

void handle_message(saved_state_parts page, const browse_page_update_call&,
                    browse_messages::restore_state& message) {
    if (message.state.is_object())
        restore_page_state(page, message.state.members());
}

void handle_message(settings_parts page, const browse_page_update_call& call,
                    browse_messages::load_settings& message) {
    // Values that are not an object are ignored entirely, so settings_loaded does not change and
    // the next valid load can still count as the first.
    if (message.values.is_object())
        load_page_settings(page, message.values.members(), call.changes);
}
