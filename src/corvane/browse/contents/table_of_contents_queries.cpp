// Rows and entries of the table of contents, and the filter in the saved page state.
#include "corvane/browse/contents/table_of_contents_model.h"

namespace {

constexpr const char* filter_visible_key = "table_of_contents_filter_visible";
constexpr const char* filter_key = "table_of_contents_filter";

} // namespace

void table_of_contents_model::save_state(value::object& state) const {
    if (filter_visible)
        state[filter_visible_key] = value(true);
    if (!filter.empty())
        state[filter_key] = value(filter);
}

void table_of_contents_model::restore_state(const value::object& state) {
    if (!filter_visible) {
        const auto found = state.find(filter_visible_key);
        if (found != state.end() && found->second.is_boolean())
            filter_visible = found->second.boolean_value();
    }
    if (filter.empty()) {
        const auto found = state.find(filter_key);
        if (found != state.end() && found->second.is_string())
            filter = found->second.string_value();
    }
}

const visible_rows* table_of_contents_model::rows_of(int32_t section) const {
    switch (section) {
    case contents_unmerged:
        return &unmerged_rows;
    case contents_modified:
        return &modified_rows;
    case contents_untracked:
        return &untracked_rows;
    case contents_staged:
        return &staged_rows;
    case contents_changes:
        return &changes_rows;
    case contents_tree:
        return &tree_rows;
    default:
        return nullptr;
    }
}

const std::vector<file_tree_entry>& table_of_contents_model::entries_of(int32_t section) const {
    switch (section) {
    case contents_modified:
        return modified_entries;
    case contents_untracked:
        return untracked_entries;
    case contents_staged:
        return staged_entries;
    default:
        return unmerged_entries;
    }
}

// A row that is not there answers -1 rather than a real entry, so a stale row never acts on a file.
int32_t table_of_contents_model::entry_of_row(int32_t section, int32_t row) const {
    const visible_rows* rows = rows_of(section);
    if (!rows || row < 0)
        return -1;
    int64_t left = row;
    for (const index_set::range& range : rows->rows.ranges()) {
        const int64_t length = static_cast<int64_t>(range.end) - range.begin;
        if (left < length)
            return static_cast<int32_t>(range.begin + left);
        left -= length;
    }
    return -1;
}

int32_t table_of_contents_model::row_of_entry(int32_t section, int32_t entry) const {
    const visible_rows* rows = rows_of(section);
    if (!rows || entry < 0)
        return -1;
    int64_t before = 0;
    for (const index_set::range& range : rows->rows.ranges()) {
        if (range.begin > entry)
            return -1;
        if (entry < range.end)
            return static_cast<int32_t>(before + (entry - range.begin));
        before += static_cast<int64_t>(range.end) - range.begin;
    }
    return -1;
}

const file_tree_entry* table_of_contents_model::entry_at_row(int32_t section, int32_t row) const {
    const int32_t list =
        section == contents_modified || section == contents_untracked || section == contents_staged
            ? section
            : static_cast<int32_t>(contents_unmerged);
    const std::vector<file_tree_entry>& entries = entries_of(list);
    const int32_t entry = entry_of_row(list, row);
    if (entry < 0 || static_cast<size_t>(entry) >= entries.size())
        return nullptr;
    return &entries[static_cast<size_t>(entry)];
}

std::vector<const file_tree_entry*> table_of_contents_model::visible_entries(int32_t section) const {
    std::vector<const file_tree_entry*> visible;
    if (section < contents_unmerged || section > contents_staged)
        return visible;
    const std::vector<file_tree_entry>& entries = entries_of(section);
    for (const index_set::range& range : rows_of(section)->rows.ranges())
        for (int32_t entry = range.begin; entry < range.end && static_cast<size_t>(entry) < entries.size();
             ++entry)
            visible.push_back(&entries[static_cast<size_t>(entry)]);
    return visible;
}
