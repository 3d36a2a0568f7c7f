// The saved page state the application keeps per tab, and the list of used commit messages.
#include "corvane/browse/model/browse_page.h"

#include "corvane/operations/settings/preference_defaults.h"
#include "ostrel/objects/object_id.h"

#include <algorithm>

namespace {

constexpr size_t remembered_commit_messages = 10;

// Each ref of the table as its full name (a prefix keeps its trailing '/') with its hidden flag.
void write_refs(const ref_hash_set& refs, value::object& out) {
    for (const auto& entry : refs)
        out[entry.key.full_name()] = value(entry.value);
}

// The rows' keys are those the location bar posts: the section's prefix and the row's path, without
// a folder's trailing '/'.
void write_expanded_key(const std::string& key, const string_hash_map<bool>& expanded, value::object& out) {
    if (const auto* entry = expanded.find(key))
        out[key] = value(entry->value);
}

void write_expanded_rows(const char* prefix, const location_bar_model& model,
                         const string_hash_map<bool>& expanded, value::object& out) {
    std::string heading(prefix);
    heading.pop_back();
    write_expanded_key(heading, expanded, out);
    for (const location_row& row : model.rows()) {
        std::string key = prefix + row.key;
        if (key.back() == '/')
            key.pop_back();
        write_expanded_key(key, expanded, out);
    }
}

} // namespace

void browse_page::save_layout_state(value::object& state) const {
    state["side_bar_visible"] = value(side_bar_visible);
    state["table_of_contents_tab_selected"] = value(side_bar_tab == side_bar_tab_kind::table_of_contents);
    state["locations_tab_selected"] = value(side_bar_tab == side_bar_tab_kind::locations);
    state["show_untracked_files"] = value(show_untracked_files);
    state["table_of_contents_tree_mode"] = value(toc_mode);
    if (!side_bar_state.is_null())
        state["sidebar"] = side_bar_state;
    // Only a choice that departs from the setting is the page's own.
    if (ignore_diff_white_space != ignore_diff_white_space_default)
        state[prefs::ignore_diff_white_space.key] = value(ignore_diff_white_space);
    if (!command_history_state.is_null())
        state["command_history"] = command_history_state;
}

void browse_page::save_state(value::object& state) const {
    save_layout_state(state);
    if (refs_filter_visible)
        state["refs_filter_visible"] = value(true);
    if (!refs_filter.empty())
        state["refs_filter"] = value(refs_filter);
    table_of_contents.save_state(state);
    if (!commit_message.empty() && commit_message != merge_message && commit_message != commit_template)
        state["commit_message"] = value(commit_message);

    value::array messages;
    for (const std::string& message : previous_commit_messages)
        messages.emplace_back(message);
    state["previous_commit_messages"] = value(std::move(messages));

    if (excluded_refs.size() + excluded_ref_prefixes.size() > 0) {
        value::object refs;
        write_refs(excluded_ref_prefixes, refs);
        write_refs(excluded_refs, refs);
        state["excluded_refs"] = value(std::move(refs));
    }

    // Once the repository is loaded, entries of rows that no longer exist are dropped.
    value::object expanded;
    if (repository_loaded) {
        write_expanded_rows("refs/heads/", local_branch_rows, expanded_refs, expanded);
        write_expanded_rows("refs/remotes/", remote_rows, expanded_refs, expanded);
        write_expanded_rows("refs/tags/", tag_rows, expanded_refs, expanded);
        for (const char* heading : {"refs/stash", "submodules"})
            write_expanded_key(heading, expanded_refs, expanded);
    } else {
        for (const auto& entry : expanded_refs)
            expanded[entry.key] = value(entry.value);
    }
    if (!expanded.empty())
        state["expanded_refs"] = value(std::move(expanded));

    if (!history.merge_expansion.empty()) {
        value::object commits;
        for (const auto& [commit, expanded] : history.merge_expansion)
            commits[ostrel::to_hex(commit->id)] = value(expanded);
        state["expanded_commits"] = value(std::move(commits));
    }

    value::object search;
    search_input.save_state(search);
    state["search"] = value(std::move(search));
}

void browse_commit_message_state::remember_commit_message(std::string message) {
    if (message.empty())
        return;
    std::erase(previous_commit_messages, message);
    previous_commit_messages.push_back(std::move(message));
    // A restored list may be longer than ours ever grows: keep its newest ten.
    if (previous_commit_messages.size() > remembered_commit_messages)
        previous_commit_messages.erase(previous_commit_messages.begin(),
                                       previous_commit_messages.end() -
                                           static_cast<std::ptrdiff_t>(remembered_commit_messages));
}
