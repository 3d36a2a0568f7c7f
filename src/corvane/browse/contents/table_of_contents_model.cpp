// Replacing the table of contents' lists and filtering them, with the steps the views replay.
#include "corvane/browse/contents/table_of_contents_model.h"

#include "core/text/fuzzy_match.h"
#include "corvane/browse/contents/row_filter.h"
#include "corvane/browse/contents/row_steps.h"
#include "corvane/browse/contents/tree_path_matcher.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <atomic>

namespace {

// Adapts working-directory entries, commit change records and tree nodes to the one interface the
// filter reads, and turns replacements and filter changes into steps. filtered_rows computes the
// new set of visible indices, append_row_steps walks it against the old set, and only then is the
// new set stored with the text it was computed for. Working-directory rows are paired by path,
// commit rows by index. set_filter merely marks the filter dirty; refilter recomputes the lists,
// with refining set meanwhile so that current_filter may let earlier rows be narrowed.
class entries_filter_source final : public contents_filter_source {
public:
    entries_filter_source(const std::vector<file_tree_entry>& entries, std::string_view filter)
        : entries_(entries), filter_(filter) {}
    int32_t count() const override { return static_cast<int32_t>(entries_.size()); }
    int32_t descendant_count(int32_t entry) const override { return at(entry).descendant_count; }
    int32_t parent(int32_t entry) const override { return at(entry).parent; }
    bool matches(int32_t entry) override { return fuzzy_subsequence_match(filter_, at(entry).path); }

private:
    const file_tree_entry& at(int32_t entry) const { return entries_[static_cast<size_t>(entry)]; }
    // Held by reference, so the source must not outlive the list it was built on.
    const std::vector<file_tree_entry>& entries_;
    std::string_view filter_;
};

class changes_filter_source final : public contents_filter_source {
public:
    changes_filter_source(const std::vector<ostrel::diff_summary_entry>& records, std::string_view filter)
        : records_(records), filter_(filter) {}
    int32_t count() const override { return static_cast<int32_t>(records_.size()); }
    // No descendants here and no parent below make each record a top-level file, so the filter has
    // no folders to add.
    int32_t descendant_count(int32_t) const override { return 0; }
    int32_t parent(int32_t) const override { return -1; }
    bool matches(int32_t entry) override {
        // What display_path returns lives until the end of this expression, so its view is used
        // only inside the call.
        return fuzzy_subsequence_match(filter_, display_path(records_[static_cast<size_t>(entry)]).view());
    }

private:
    const std::vector<ostrel::diff_summary_entry>& records_;
    std::string_view filter_;
};

class tree_filter_source final : public contents_filter_source {
public:
    tree_filter_source(const tree_data& tree, std::string_view filter)
        : nodes_(tree.nodes), paths_(tree.nodes, filter) {}
    int32_t count() const override { return static_cast<int32_t>(nodes_.size()); }
    int32_t descendant_count(int32_t node) const override {
        return static_cast<int32_t>(nodes_[static_cast<size_t>(node)].descendants);
    }
    int32_t parent(int32_t node) const override { return nodes_[static_cast<size_t>(node)].parent; }
    bool matches(int32_t node) override { return paths_.matches(node); }

private:
    const std::vector<ostrel::file_tree_node>& nodes_;
    // Remembers the folders open at the last node asked about, so in ascending order a child
    // starts from what its folder already matched.
    tree_path_matcher paths_;
};

// Old and new rows of a working-directory list are matched by path.
void update_rows(const std::vector<file_tree_entry>& old_entries,
                 const std::vector<file_tree_entry>& new_entries, visible_rows& rows,
                 const row_filter& filter, std::vector<list_change>& steps, row_animation animate) {
    // Built on the new list, so new_rows indexes new_entries while rows.rows still indexes
    // old_entries.
    entries_filter_source source(new_entries, filter.text);
    // Kept in a local because the old rows are needed twice: here for narrowing, and below as the
    // start of the steps.
    index_set new_rows = filtered_rows(source, rows, filter);
    append_row_steps(
        rows.rows, new_rows,
        [&](int32_t old_entry, int32_t new_entry) {
            // The walk relies on both lists being in this order. With old paths a, b, d and new
            // paths a, c, d, b sorts before c and is removed at index 1, then c is inserted at
            // index 1, and d stays.
            return substring(old_entries[static_cast<size_t>(old_entry)].path)
                .compare(substring(new_entries[static_cast<size_t>(new_entry)].path));
        },
        animate, steps);
    rows.rows = std::move(new_rows);
    // The text is kept beside the rows so that a later refining pass can tell whether its filter
    // extends this one.
    rows.filter.assign(filter.text);
}

// A commit's list is compared with itself, so a row's position in it is its identity, and the
// walk stays minimal also where the tree's own order differs from the byte order of its joined
// paths (git puts "b-x" before the folder "b").
void update_commit_rows(contents_filter_source& source, visible_rows& rows, const row_filter& filter,
                        std::vector<list_change>& steps, row_animation animate) {
    index_set new_rows = filtered_rows(source, rows, filter);
    // Indices are never negative, so the difference cannot overflow. Going from rows 2, 5 to rows
    // 2, 3 keeps 2, inserts 3 at index 1 and then removes 5 at index 2.
    append_row_steps(
        rows.rows, new_rows, [](int32_t old_entry, int32_t new_entry) { return old_entry - new_entry; },
        animate, steps);
    rows.rows = std::move(new_rows);
    rows.filter.assign(filter.text);
}

// Clearing forgets the rows and their filter, so the next computation cannot narrow them.
void clear_rows(visible_rows& rows) {
    // No steps are recorded here. A list computed afterwards starts from the empty set and records
    // one insertion for each visible row.
    rows.rows = index_set();
    rows.filter.clear();
}

template <typename record_type>
void replace_entries(std::vector<file_tree_entry>& entries, visible_rows& rows,
                     const std::vector<record_type>& records, const row_filter& filter,
                     std::vector<list_change>& steps, row_animation animate) {
    std::vector<file_tree_entry> new_entries = build_file_tree_entries(records, true);
    // Must run before the move below: the old rows index the old entries, whose paths the
    // comparison still reads.
    update_rows(entries, new_entries, rows, filter, steps, animate);
    entries = std::move(new_entries);
}

} // namespace

void table_of_contents_model::bump_working_revision() {
    // One count for every model, so that two models never share a revision.
    static std::atomic<uint64_t> last_revision{0};
    // Relaxed order is enough, since only the uniqueness of the number matters. The first value
    // handed out is 1, which leaves 0 to a model that has replaced nothing yet.
    working_revision_ = last_revision.fetch_add(1, std::memory_order_relaxed) + 1;
}

void table_of_contents_model::set_unmerged_files(const std::vector<ostrel::unmerged_file>& records,
                                                 browse_page_changes& changes, row_animation animate) {
    // Passing false rules out narrowing: the old rows index the old entries and say nothing about
    // which new ones match.
    replace_entries(unmerged_entries, unmerged_rows, records, current_filter(false),
                    changes.contents_section(section_unmerged), animate);
    bump_working_revision();
}

void table_of_contents_model::set_modified_files(const std::vector<ostrel::working_diff_entry>& records,
                                                 browse_page_changes& changes, row_animation animate) {
    replace_entries(modified_entries, modified_rows, records, current_filter(false),
                    changes.contents_section(section_modified), animate);
    // Bumped even when the new records equal the old ones, as nothing here compares them.
    bump_working_revision();
}

void table_of_contents_model::set_untracked_files(const std::vector<ostrel::working_diff_entry>& records,
                                                  browse_page_changes& changes, row_animation animate) {
    replace_entries(untracked_entries, untracked_rows, records, current_filter(false),
                    changes.contents_section(section_untracked), animate);
    bump_working_revision();
}

void table_of_contents_model::set_staged_files(const std::vector<ostrel::diff_summary_entry>& records,
                                               browse_page_changes& changes, row_animation animate) {
    // These records have the type of a commit's changes, yet they become entries and are matched
    // by path instead of being indexed directly.
    replace_entries(staged_entries, staged_rows, records, current_filter(false),
                    changes.contents_section(section_staged), animate);
    bump_working_revision();
}

void table_of_contents_model::set_commit_changes(const ostrel::object_id& commit,
                                                 const ostrel::object_id& base,
                                                 const std::vector<ostrel::diff_summary_entry>* records,
                                                 browse_page_changes& changes, row_animation animate,
                                                 bool force) {
    // The base is part of the key, so the same commit compared with another base counts as a
    // different list.
    const commit_list_key key{commit, base};
    if (changes_key == key && !force)
        return;
    if (!records) {
        clear_rows(changes_rows);
        // Resetting the key lets a later call for the same commit get past the early return once
        // its records are there.
        changes_key = {};
        return;
    }
    const bool same_list = changes_key == key;
    // Indices of another list mean nothing in this one. Left in place, row 3 of the old commit
    // would pass for row 3 of the new one and no step would replace it.
    if (!same_list)
        clear_rows(changes_rows);
    changes_filter_source source(*records, filter);
    // same_list is true here only on a forced call, and narrowing also needs refining, which
    // refilter sets.
    update_commit_rows(source, changes_rows, current_filter(same_list),
                       changes.contents_section(section_commit_changes), animate);
    changes_key = key;
}

void table_of_contents_model::set_commit_tree(const ostrel::object_id& commit, const tree_data* tree,
                                              browse_page_changes& changes, row_animation animate,
                                              bool force) {
    const commit_list_key key{commit, commit};
    if (tree_key == key && !force)
        return;
    if (!tree) {
        clear_rows(tree_rows);
        tree_key = {};
        return;
    }
    // Decided before tree_key is overwritten below; rows of the same tree stay as the start of the
    // steps.
    const bool same_list = tree_key == key;
    if (!same_list)
        clear_rows(tree_rows);
    tree_filter_source source(*tree, filter);
    update_commit_rows(source, tree_rows, current_filter(same_list),
                       changes.contents_section(section_commit_tree), animate);
    tree_key = key;
}

void table_of_contents_model::set_filter(std::string_view text) {
    // An equal text leaves filter_dirty as it is, so a refilter already pending is not cancelled.
    if (filter == text)
        return;
    // The rows keep the text they were computed with until refilter runs, so the two may differ in
    // between.
    filter.assign(text);
    filter_dirty = true;
}

void table_of_contents_model::refilter(const ostrel::object_id& commit, const ostrel::object_id& base,
                                       const std::vector<ostrel::diff_summary_entry>* records,
                                       const tree_data* tree, browse_page_changes& changes) {
    if (!filter_dirty)
        return;
    // Set before current_filter is called and kept until both commit lists are done, because their
    // setters call it again.
    refining = true;
    const row_filter filter_now = current_filter(true);
    // The same list stands on both sides, so the steps hold just the rows that the filter hides or
    // shows. The revision is not bumped, since the entries themselves stay the same.
    update_rows(unmerged_entries, unmerged_entries, unmerged_rows, filter_now,
                changes.contents_section(section_unmerged), row_animation::none);
    update_rows(modified_entries, modified_entries, modified_rows, filter_now,
                changes.contents_section(section_modified), row_animation::none);
    update_rows(untracked_entries, untracked_entries, untracked_rows, filter_now,
                changes.contents_section(section_untracked), row_animation::none);
    update_rows(staged_entries, staged_entries, staged_rows, filter_now,
                changes.contents_section(section_staged), row_animation::none);
    // Forced because the key is usually unchanged here, and the early return would otherwise skip
    // the new filter.
    set_commit_changes(commit, base, records, changes, row_animation::none, true);
    set_commit_tree(commit, tree, changes, row_animation::none, true);
    filter_dirty = false;
    refining = false;
}

row_filter table_of_contents_model::current_filter(bool same_list) const {
    // The text is a view into the filter member, so the result must not be used after that string
    // changes.
    return row_filter{filter, filter_visible, refining && same_list};
}
