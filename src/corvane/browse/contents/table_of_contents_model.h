// The file lists beside the diff in display form: the working directory's four lists, the shown
// commit's changes and its file tree, each with the rows the filter leaves visible. Every change of
// the visible rows is recorded as single-row steps, so the views patch their trees in place.
// Main thread only.
#pragma once

#include "core/json/json_value.h"
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/contents/visible_rows.h"
#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/browse/records/browse_page_records.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
struct diff_summary_entry;
struct unmerged_file;
struct working_diff_entry;
} // namespace ostrel
struct row_filter;
struct tree_data;

// What a commit list was computed for: the shown commit and the base it is compared with (the
// commit twice for its file tree). All zero when nothing is held.
struct commit_list_key {
    ostrel::object_id commit;
    ostrel::object_id base;

    bool operator==(const commit_list_key&) const = default;
};

class table_of_contents_model {
public:
    // Saved as "table_of_contents_filter_visible".
    bool filter_visible = false;
    // The filter text or its visibility changed since the last refilter.
    bool filter_dirty = false;
    // Only while refilter runs: a growing filter narrows the previous rows instead of matching all.
    bool refining = false;
    // Saved as "table_of_contents_filter".
    std::string filter;

    // The working directory's lists, replaced by the set_ calls below.
    std::vector<file_tree_entry> unmerged_entries;
    std::vector<file_tree_entry> modified_entries;
    std::vector<file_tree_entry> untracked_entries;
    std::vector<file_tree_entry> staged_entries;

    // Changes with every replacement of a working-directory list to a value no model had before, so
    // a view that kept what it made from the lists knows them unchanged while it is the same. The
    // page replaces a list whenever its records change, so it also stands for the records.
    uint64_t working_revision() const { return working_revision_; }

    visible_rows unmerged_rows;
    visible_rows modified_rows;
    visible_rows untracked_rows;
    visible_rows staged_rows;

    // Indices into the commit's change records themselves; no entries are built for them.
    visible_rows changes_rows;
    commit_list_key changes_key;
    // Indices into the commit's tree nodes.
    visible_rows tree_rows;
    commit_list_key tree_key;

    // Replacing a working-directory list. `animate` is copied into every step; the page passes none
    // for a repository's first snapshot.
    void set_unmerged_files(const std::vector<ostrel::unmerged_file>& records, browse_page_changes& changes,
                            row_animation animate);
    void set_modified_files(const std::vector<ostrel::working_diff_entry>& records,
                            browse_page_changes& changes, row_animation animate);
    void set_untracked_files(const std::vector<ostrel::working_diff_entry>& records,
                             browse_page_changes& changes, row_animation animate);
    void set_staged_files(const std::vector<ostrel::diff_summary_entry>& records,
                          browse_page_changes& changes, row_animation animate);

    // The shown commit's lists; null records or tree while not loaded clear the list. Without
    // `force` an unchanged key does nothing. The model only indexes the records and the tree: the
    // page keeps them alive while they are shown.
    void set_commit_changes(const ostrel::object_id& commit, const ostrel::object_id& base,
                            const std::vector<ostrel::diff_summary_entry>* records,
                            browse_page_changes& changes, row_animation animate, bool force);
    void set_commit_tree(const ostrel::object_id& commit, const tree_data* tree, browse_page_changes& changes,
                         row_animation animate, bool force);

    // Stores a different text and marks the filter dirty.
    void set_filter(std::string_view text);
    // When the filter is dirty, recomputes all six lists without animation. The page passes no
    // records in tree mode and no tree otherwise, so the list not in use is cleared.
    void refilter(const ostrel::object_id& commit, const ostrel::object_id& base,
                  const std::vector<ostrel::diff_summary_entry>* records, const tree_data* tree,
                  browse_page_changes& changes);

    // The per-repository page state: the filter's visibility and text.
    void save_state(value::object& state) const;
    // Fills only a field still at its default; a restored filter applies at the next replacement.
    void restore_state(const value::object& state);

    // The entry index of visible row `row`; -1 when there is no such row.
    int32_t entry_of_row(file_section section, int32_t row) const;
    // The visible row of an entry; -1 when it is not visible.
    int32_t row_of_entry(file_section section, int32_t entry) const;
    // The entry of a visible row of section 1 to 4 (2, 3 and 4 name their lists, anything else the
    // unmerged list); null when the row is not visible.
    const file_tree_entry* entry_at_row(file_section section, int32_t row) const;
    // The visible entries of section 1 to 4 in row order (what the "filtered" commands act on).
    std::vector<const file_tree_entry*> visible_entries(file_section section) const;

    // The filter narrows the lists: shown and not empty.
    bool filter_active() const { return filter_visible && !filter.empty(); }

private:
    uint64_t working_revision_ = 0;

    void bump_working_revision();
    // Narrowing is allowed only for a list that is still the one its rows were computed for.
    row_filter current_filter(bool same_list) const;
    const visible_rows* rows_of(file_section section) const;
    const std::vector<file_tree_entry>& entries_of(file_section section) const;
};
