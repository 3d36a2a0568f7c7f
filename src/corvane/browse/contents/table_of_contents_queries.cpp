// Rows and entries of the table of contents, and the filter in the saved page state.
#include "corvane/browse/contents/table_of_contents_model.h"

namespace {

// Translates between visible rows and entry indices, and carries the filter through the saved page
// state. Visible rows are stored as ascending index ranges, so both directions walk the ranges and
// add up their lengths. entry_at_row and visible_entries build on this and return pointers into
// the model's own vectors, which stop being valid once that list is replaced.
constexpr const char* filter_visible_key = "table_of_contents_filter_visible";
constexpr const char* filter_key = "table_of_contents_filter";

} // namespace

void table_of_contents_model::save_state(value::object& state) const {
    // Only values that differ from the defaults are written, so a missing key means a hidden or
    // empty filter.
    if (filter_visible)
        state[filter_visible_key] = value(true);
    if (!filter.empty())
        state[filter_key] = value(filter);
}

void table_of_contents_model::restore_state(const value::object& state) {
    if (!filter_visible) {
        const auto found = state.find(filter_visible_key);
        // A value of another type is ignored and the default stays.
        if (found != state.end() && found->second.is_boolean())
            filter_visible = found->second.boolean_value();
    }
    if (filter.empty()) {
        const auto found = state.find(filter_key);
        if (found != state.end() && found->second.is_string())
            filter = found->second.string_value();
    }
}

const visible_rows* table_of_contents_model::rows_of(file_section section) const {
    switch (section) {
    case section_unmerged:
        return &unmerged_rows;
    case section_modified:
        return &modified_rows;
    case section_untracked:
        return &untracked_rows;
    case section_staged:
        return &staged_rows;
    case section_commit_changes:
        return &changes_rows;
    case section_commit_tree:
        return &tree_rows;
    case section_none:
        break;
    }
    // Reached for section_none; the row lookups test for null and answer -1.
    return nullptr;
}

const std::vector<file_tree_entry>& table_of_contents_model::entries_of(file_section section) const {
    switch (section) {
    case section_modified:
        return modified_entries;
    case section_untracked:
        return untracked_entries;
    case section_staged:
        return staged_entries;
    case section_unmerged:
    case section_none:
    case section_commit_changes:
    case section_commit_tree:
        break;
    }
    // The commit's lists are not entries of the working directory.
    return unmerged_entries;
}

// A row that is not there answers -1 rather than a real entry, so a stale row never acts on a file.
int32_t table_of_contents_model::entry_of_row(file_section section, int32_t row) const {
    const visible_rows* rows = rows_of(section);
    if (!rows || row < 0)
        return -1;
    // Counts down the rows still to skip. With ranges 2 to 5 and 8 to 10, ends excluded, row 3
    // uses up the first three and lands on entry 8, while row 5 runs past both and gives -1.
    int64_t left = row;
    for (const index_set::range& range : rows->rows.ranges()) {
        const int64_t length = static_cast<int64_t>(range.end) - range.begin;
        if (left < length)
            return static_cast<int32_t>(range.begin + left);
        left -= length;
    }
    return -1;
}

int32_t table_of_contents_model::row_of_entry(file_section section, int32_t entry) const {
    const visible_rows* rows = rows_of(section);
    if (!rows || entry < 0)
        return -1;
    int64_t before = 0;
    for (const index_set::range& range : rows->rows.ranges()) {
        // Ranges ascend, so one that begins past the entry proves the entry lies in a gap. With
        // ranges 2 to 5 and 8 to 10, entry 6 stops here, and entry 9 gives 3 + 1 = row 4.
        if (range.begin > entry)
            return -1;
        if (entry < range.end)
            return static_cast<int32_t>(before + (entry - range.begin));
        before += static_cast<int64_t>(range.end) - range.begin;
    }
    return -1;
}

const file_tree_entry* table_of_contents_model::entry_at_row(file_section section, int32_t row) const {
    // The section is settled once, so that the entries and the rows come from the same list even
    // for a commit section.
    const file_section list =
        section == section_modified || section == section_untracked || section == section_staged
            ? section
            : section_unmerged;
    const std::vector<file_tree_entry>& entries = entries_of(list);
    const int32_t entry = entry_of_row(list, row);
    // Also covers a row index beyond the entries, which would otherwise read outside the vector.
    if (entry < 0 || static_cast<size_t>(entry) >= entries.size())
        return nullptr;
    return &entries[static_cast<size_t>(entry)];
}

std::vector<const file_tree_entry*> table_of_contents_model::visible_entries(file_section section) const {
    std::vector<const file_tree_entry*> visible;
    // Relies on the order of the enumerators, with the working-directory sections lying between
    // these two. It also keeps rows_of below from returning null.
    if (section < section_unmerged || section > section_staged)
        return visible;
    const std::vector<file_tree_entry>& entries = entries_of(section);
    for (const index_set::range& range : rows_of(section)->rows.ranges())
        for (int32_t entry = range.begin; entry < range.end && static_cast<size_t>(entry) < entries.size();
             ++entry)
            visible.push_back(&entries[static_cast<size_t>(entry)]);
    return visible;
}
