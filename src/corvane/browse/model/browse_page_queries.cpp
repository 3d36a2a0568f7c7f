// The questions the page's render, subscriptions, commands and update ask of it, answered once:
// the selected commits, the loaded data that belongs to them, and the file tab that comes next.
#include "corvane/browse/model/browse_page.h"

#include <algorithm>

namespace {

// Row -1 stands for the commit dialog and is in no table, so it gives null here just as a row past
// the end does.
const commit_summary* row_at(const std::vector<commit_summary*>& rows, int64_t row) {
    if (row < 0 || row >= static_cast<int64_t>(rows.size()))
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

// The commit of the ref with exactly that short name in a list sorted by name.
ostrel::object_id find_in(const std::vector<page_ref>& refs, const std::string& name) {
    auto at = std::lower_bound(refs.begin(), refs.end(), name,
                               [](const page_ref& ref, const std::string& n) { return ref.name < n; });
    // lower_bound stops at the first name not less than the one asked for: looking for "dev" in a
    // list of "main" and "next" lands on "main". The equality test turns such a near miss into a
    // zero id.
    return at != refs.end() && at->name == name ? at->id : ostrel::object_id{};
}

// The result points into the vector, so it holds only until the vector changes.
const blob_delivery* find_blob(const std::vector<blob_delivery>& blobs, const ostrel::object_id& commit,
                               const std::string& path) {
    for (const blob_delivery& blob : blobs)
        if (blob.first.id == commit && blob.first.path == path)
            return &blob;
    return nullptr;
}

// All three parts of the key must agree, because one path can be blamed for several commits and
// targets.
const blame_delivery* find_blame(const std::vector<blame_delivery>& blames, const ostrel::object_id& commit,
                                 const ostrel::object_id& target, const std::string& path) {
    for (const blame_delivery& blame : blames)
        if (blame.key.commit_id == commit && blame.key.target_id == target && blame.key.path == path)
            return &blame;
    return nullptr;
}

} // namespace

// The lowest selected row's commit. Null when nothing is selected and also when that row is the
// commit dialog's -1.
const commit_summary* top_commit(selection_reads page) {
    const index_set& selection = page.history().history_selection;
    if (selection.empty())
        return nullptr;
    return row_at(shown_rows(page), selection.ranges().front().begin);
}

const commit_summary* bottom_commit(selection_reads page) {
    const index_set& selection = page.history().history_selection;
    if (selection.empty())
        return nullptr;
    // Ranges exclude their end, so the last selected row is end - 1: with rows 2 to 3 and 7 to 8
    // selected, the last range is [7, 9) and the answer is row 8.
    return row_at(shown_rows(page), selection.ranges().back().end - 1);
}

ostrel::object_id bottom_commit_id(selection_reads page) {
    const commit_summary* node = bottom_commit(page);
    return node ? node->id : ostrel::object_id{};
}

// The newer side of the selection's diff; selected_commit_id gives the older side. next_file_tab
// passes the two as the key's new and old ids, so they must change together.
ostrel::object_id selected_commit(selection_reads page) {
    if (!commit_row_selected(page))
        return {};
    const commit_summary* node = top_commit(page);
    return node ? node->id : ostrel::object_id{};
}

// The id the selection is compared against. With rows 3 to 5 selected it is the commit in row 5;
// with row 3 alone it is the first parent of that commit. Zero when no commit row is selected,
// when the commit is not loaded yet, or when it has no parent.
ostrel::object_id selected_commit_id(selection_reads page) {
    if (!commit_row_selected(page))
        return {};
    const index_set& selection = page.history().history_selection;
    const int64_t first = selection.ranges().front().begin;
    const int64_t last = selection.ranges().back().end - 1;
    if (last != first)
        return bottom_commit_id(page);
    const commit_summary* node = row_at(shown_rows(page), first);
    if (!node)
        return {};
    // The graph stays locked while the loaded flag, the parent count and the parent are read, so
    // that the three belong together.
    const locked_graph held = page.mode().lock_graph();
    if (!node->is_loaded() || node->parent_count == 0)
        return {};
    return node->parent(0)->id;
}

// Ids come out in row order, top to bottom. The dialog's row and commits with a zero id are left
// out, so the list can be shorter than the selection.
std::vector<ostrel::object_id> selected_commit_ids(selection_reads page) {
    std::vector<ostrel::object_id> ids;
    for (const index_set::range& range : page.history().history_selection.ranges())
        for (int32_t row = range.begin; row < range.end; ++row)
            if (const commit_summary* node = row_at(shown_rows(page), row);
                node && !ostrel::object_id_is_zero(node->id))
                ids.push_back(node->id);
    return ids;
}

// Null means that no diff for this pair has been delivered, which differs from an empty list. In
// search and blame modes the caller gets the entries that match, unless it asks for the unfiltered
// ones.
const std::vector<ostrel::diff_summary_entry>*
find_tree_diff(page_parts<const browse_delivered_state, const browse_mode_state> page,
               const ostrel::object_id& base, const ostrel::object_id& top, bool unfiltered) {
    const ui_mode mode = page.mode().mode;
    for (const loaded_tree_diff& diff : page.delivered().tree_diffs)
        if (diff.key.old_id == base && diff.key.new_id == top)
            return !unfiltered && (mode == ui_mode::search || mode == ui_mode::blame) ? &diff.matched_entries
                                                                                      : &diff.entries();
    return nullptr;
}

const commit* browse_delivered_state::find_loaded_commit(const ostrel::object_id& id) const {
    // The list may hold empty handles, so each is tested before its id is read.
    for (const commit_handle& c : commits)
        if (c && c->id == id)
            return c.get();
    return nullptr;
}

// A non-null result means that the read failed, even if the error text is empty.
const std::string* browse_delivered_state::commit_read_error(const ostrel::object_id& id) const {
    for (const commit_read_failure& failure : commit_failures)
        if (failure.id == id)
            return &failure.error;
    return nullptr;
}

// Null covers both a diff that was not delivered and one without an error; use find_tree_diff to
// tell them apart.
const std::string* browse_delivered_state::tree_diff_error(const ostrel::object_id& base,
                                                           const ostrel::object_id& top) const {
    for (const loaded_tree_diff& diff : tree_diffs)
        if (diff.key.old_id == base && diff.key.new_id == top)
            return diff.error.empty() ? nullptr : &diff.error;
    return nullptr;
}

// Goes by the top selected row alone, so with several rows selected it is the newer end's commit.
// Null until that commit has been delivered.
const commit* selected_loaded_commit(
    page_parts<const browse_history_state, const browse_mode_state, const browse_delivered_state> page) {
    const commit_summary* node = top_commit(page);
    return node ? page.delivered().find_loaded_commit(node->id) : nullptr;
}

// The view points into the stored text and must not outlive the map entry. An empty view means
// either no edit or an edit whose text was cleared, which is why is_editing_selected_commit asks
// the map itself.
std::string_view browse_commit_message_state::edited_message(const ostrel::object_id& id) const {
    auto found = edited_commit_messages.find(id);
    return found == edited_commit_messages.end() ? std::string_view() : std::string_view(found->second);
}

// True while an edited message exists that has not been handed to a command. Once an unfinished
// edit command for the same commit is in the ring, the edit counts as submitted and the answer is
// false.
bool is_editing_selected_commit(
    page_parts<const browse_history_state, const browse_mode_state, const browse_commit_message_state,
               const browse_command_history_state>
        page) {
    const ostrel::object_id selected = selected_commit(page);
    if (ostrel::object_id_is_zero(selected) || !page.message().edited_commit_messages.contains(selected))
        return false;
    const command_history_ring& command_history = page.command_history().command_history;
    // Walks from the newest command back and stops at the first finished one, so only the
    // unfinished run at the end is examined. The decrement sits in the condition because size_t
    // cannot go below zero: a size of 3 visits 2, 1, 0.
    for (size_t i = command_history.size(); i-- > 0;) {
        const command_record& entry = command_history[i];
        if (entry.finished())
            break;
        const edit_commit_payload* edit = entry.command.get_if<edit_commit_payload>();
        if (edit && edit->commit == selected)
            return false;
    }
    return true;
}

// The caller shares ownership, so the file stays alive if the delivery is dropped. Null when there
// is no delivery, or when the delivery carries no file.
std::shared_ptr<lexed_file> browse_delivered_state::find_loaded_blob(const ostrel::object_id& commit,
                                                                     const std::string& path) const {
    const blob_delivery* blob = find_blob(blobs, commit, path);
    return blob ? blob->second : nullptr;
}

const blame_data* browse_delivered_state::find_loaded_blame(const ostrel::object_id& commit,
                                                            const ostrel::object_id& target,
                                                            const std::string& path) const {
    const blame_delivery* blame = find_blame(blames, commit, target, path);
    return blame ? &blame->blame : nullptr;
}

const filter_commit_data* browse_history_state::search_match(const ostrel::object_id& commit) const {
    const auto* entry = search_match_index.find(commit);
    // The index stores positions in search_match_data; a position past its end is treated as no
    // match.
    if (!entry || entry->value >= search_match_data.size())
        return nullptr;
    return &search_match_data[entry->value];
}

bool browse_layout_state::table_of_contents_visible() const {
    return ((locations_as_column || side_bar_visible) &&
            side_bar_tab == side_bar_tab_kind::table_of_contents) ||
           (locations_as_column && commit_graph_as_column);
}

// The dialog is selected as row -1 alone, the range [-1, 0). A selection of [-1, 3) reaches into
// the commits and does not count.
bool browse_history_state::commit_dialog_shown() const {
    return history_selection.ranges().size() == 1 && history_selection.ranges().front().begin == -1 &&
           history_selection.ranges().front().end == 0;
}

int32_t table_of_contents_mode(page_parts<const browse_history_state, const browse_layout_state> page) {
    const browse_history_state& history = page.history();
    // Tested before the tree section, so an open commit dialog gives 0 whatever section is in
    // view.
    if (history.details_view.section == section_commit_changes || history.commit_dialog_shown())
        return 0;
    if (history.details_view.section == section_commit_tree)
        return 1;
    return page.layout().toc_mode ? 1 : 0;
}

bool can_commit(
    page_parts<const browse_working_state, const browse_repository_state, const browse_history_state> page) {
    const browse_working_state& working = page.working();
    if (!working.unmerged_files.empty())
        return false;
    // A merge can be committed with nothing staged, since its heads alone make the commit worth
    // recording.
    if (working.staged_files.empty() && page.repository().merge_heads.empty())
        return false;
    return page.history().history_selection.empty() || page.history().commit_dialog_shown();
}

ostrel::object_id browse_refs_state::find_ref_commit(const std::string& name) const {
    // The first list with a non-zero id wins, so a local branch hides a tag of the same name. All
    // three lists must be sorted by name for the binary search.
    for (const std::vector<page_ref>* refs : {&local_branches, &remote_branches, &tags})
        if (ostrel::object_id id = find_in(*refs, name); !ostrel::object_id_is_zero(id))
            return id;
    return {};
}

file_selection_target next_file_tab(page_parts<const browse_working_state, const browse_history_state,
                                               const browse_mode_state, const browse_delivered_state>
                                        page,
                                    file_selection_target current, bool forward) {
    const browse_working_state& working = page.working();
    const int32_t step = forward ? 1 : -1;
    const bool commit_cycle = commit_row_selected(page);
    auto file_count = [&](file_section section) -> int64_t {
        switch (section) {
        case section_unmerged:
            return static_cast<int64_t>(working.unmerged_files.size());
        case section_modified:
            return static_cast<int64_t>(working.modified_files.size());
        case section_untracked:
            return working.untracked_files.empty() ? 0 : 1;
        case section_staged:
            return static_cast<int64_t>(working.staged_files.size());
        case section_commit_changes: {
            // Counts the filtered entries in search and blame modes, so that the tabs follow the
            // list those modes use.
            const auto* diff = find_tree_diff(page, selected_commit_id(page), selected_commit(page), false);
            return diff ? static_cast<int64_t>(diff->size()) : 0;
        }
        case section_none:
        case section_commit_tree:
            return 0; // no tabs
        }
        return 0;
    };
    // The working directory's cycle runs from the overview through the four lists.
    auto next_section = [&](file_section section) -> file_section {
        // With a commit selected the cycle has just two stops, the overview and the commit's
        // changes.
        if (commit_cycle)
            return section == section_none ? section_commit_changes : section_none;
        // Adding 4 modulo 5 steps back without going negative: 0 becomes 4 and 3 becomes 2. This
        // needs the overview and the four lists to keep the values 0 to 4.
        return static_cast<file_section>((section + (forward ? 1 : 4)) % 5);
    };
    file_section section = current.section;
    int64_t index = current.index;
    // Moves within the current list first. At index 2 of 3, a forward step gives 3, which is out
    // of range, so the search goes on to the next section. The overview and the untracked list are
    // one tab each and skip this.
    if (section != section_untracked && section != section_none) {
        index += step;
        if (index >= 0 && index < file_count(section))
            return {section, static_cast<int32_t>(index)};
    }
    // At most one turn of the cycle: the overview ends it.
    for (int turn = 0; turn < 6; ++turn) {
        section = next_section(section);
        if (section == section_none)
            return file_selection_target::none();
        if (section == section_untracked) {
            // The untracked files share a single tab, so the target has index -1 instead of a
            // file's position.
            if (!working.untracked_files.empty())
                return {section_untracked, -1};
            continue;
        }
        const int64_t count = file_count(section);
        // Going back enters a list at its far end: with 4 files, backward gives index 3 and
        // forward gives 0.
        if (count > 0)
            return {section, static_cast<int32_t>(forward ? 0 : count - 1)};
    }
    return file_selection_target::none();
}
