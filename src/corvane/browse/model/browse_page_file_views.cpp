// The browse page's file view state: which files are collapsed, whole sections collapsed or
// expanded at once, and whether the untracked files are shown.
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/subscriptions/file_keys.h"

#include <utility>

// Keeps each file's collapsed flag under a string key and flips files singly or by section. A key
// with no stored flag takes the default its caller passes, and a stored true means collapsed. A
// section toggle first gathers the keys and defaults of its files, then picks one direction for
// them all, then flips only the files not yet in that state. The untracked rows are shown or
// hidden as a whole, and that change is also recorded for the list.
bool browse_file_view_state::is_file_collapsed(std::string_view key, bool collapsed_by_default) const {
    const auto found = file_expansion.find(std::string(key));
    return found == file_expansion.end() ? collapsed_by_default : found->second;
}

// Flipping a stored key leaves its place in the order, so the key forgotten at the limit is the
// one added earliest, not the one flipped longest ago. A forgotten file falls back to its default.
void browse_file_view_state::toggle_file_collapsed(const std::string& key, bool collapsed_by_default) {
    if (auto found = file_expansion.find(key); found != file_expansion.end()) {
        found->second = !found->second;
        return;
    }
    // Only a new key makes room: forgetting a key that is about to be flipped would lose the flip.
    if (file_expansion.size() >= max_collapsed_files && !file_expansion_order.empty()) {
        file_expansion.erase(file_expansion_order.front());
        file_expansion_order.pop_front();
    }
    // The map and the order gain and lose keys together; a key in only one of them would break the
    // eviction above.
    file_expansion_order.push_back(key);
    file_expansion.emplace(key, !collapsed_by_default);
}

// Does nothing when the state already matches, so the rows are not added or removed twice. With 3
// untracked files, showing records {0, 0, 3} and hiding records {0, 3, 0}.
void show_untracked_rows(page_parts<browse_layout_state, const browse_working_state> page, bool shown,
                         browse_page_changes& changes) {
    if (shown == page.layout().show_untracked_files)
        return;
    page.layout().show_untracked_files = shown;
    const uint64_t count = page.working().untracked_files.size();
    changes.list(change_list::untracked_files)
        .push_back(shown ? list_change{0, 0, count, row_animation::none}
                         : list_change{0, count, 0, row_animation::none});
}

namespace {

struct collected_file {
    std::string key;
    bool collapsed_by_default = false;
};

using section_reads = page_parts<const browse_working_state, const browse_history_state,
                                 const browse_mode_state, const browse_delivered_state>;

void collect_section(section_reads parts, section_toggle toggle, std::vector<collected_file>& out) {
    const browse_working_state& page = parts.working();
    switch (toggle.section) {
    case section_unmerged:
        for (const ostrel::unmerged_file& file : page.unmerged_files)
            out.push_back({unmerged_file_key(file.path), false});
        break;
    case section_modified:
        for (const ostrel::working_diff_entry& file : page.modified_files)
            out.push_back({modified_file_key(file.path), false});
        break;
    case section_untracked:
        for (const ostrel::working_diff_entry& file : page.untracked_files)
            out.push_back({untracked_file_key(file.path), false});
        break;
    case section_staged:
        for (const ostrel::diff_summary_entry& file : page.staged_files)
            out.push_back({staged_file_key(file), false});
        break;
    case section_commit_changes: {
        const ostrel::object_id commit = selected_commit(parts);
        const ostrel::object_id base = selected_commit_id(parts);
        // With no selected commit or no diff found, the section adds no files.
        const std::vector<ostrel::diff_summary_entry>* entries = find_tree_diff(parts, base, commit, false);
        if (ostrel::object_id_is_zero(commit) || !entries)
            break;
        const std::string prefix = commit_file_key_prefix(commit, base);
        for (const ostrel::diff_summary_entry& file : *entries) {
            // A deleted file has an old id but a zero new id, and starts collapsed whatever the
            // flag says.
            const bool deleted =
                !ostrel::object_id_is_zero(file.old_id) && ostrel::object_id_is_zero(file.new_id);
            out.push_back({commit_file_key(prefix, file), toggle.flag || deleted});
        }
        break;
    }
    case section_none:
    case section_commit_tree:
        break; // no file views to toggle
    }
}

} // namespace

void toggle_section_files(
    page_parts<browse_file_view_state, browse_layout_state, const browse_working_state,
               const browse_history_state, const browse_mode_state, const browse_delivered_state>
        page,
    const std::vector<section_toggle>& sections, browse_page_changes& changes) {
    browse_file_view_state& file_view = page.file_view();
    std::vector<collected_file> files;
    bool working_files = false;
    for (const section_toggle& toggle : sections) {
        // Gather every section before changing anything, since one open file anywhere decides the
        // direction for all.
        collect_section(page, toggle, files);
        working_files = working_files || toggle.section == section_modified;
    }
    // The untracked files shown below the modified ones count as one open file.
    working_files =
        working_files && !commit_row_selected(page) && page.history().details_view.section == section_none;
    bool collapse_all = working_files && page.layout().show_untracked_files;
    // One open file is enough to collapse: with A open and B collapsed, only A flips below. The
    // next toggle finds both collapsed and expands both.
    for (const collected_file& file : files)
        if (!file_view.is_file_collapsed(file.key, file.collapsed_by_default))
            collapse_all = true;
    if (working_files) {
        // Expanding brings the untracked rows back only when no section gave a file to expand.
        if (collapse_all)
            show_untracked_rows(page, false, changes);
        else if (files.empty())
            show_untracked_rows(page, true, changes);
    }
    for (const collected_file& file : files)
        if (file_view.is_file_collapsed(file.key, file.collapsed_by_default) == !collapse_all)
            file_view.toggle_file_collapsed(file.key, file.collapsed_by_default);
}
