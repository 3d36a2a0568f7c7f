// The after-step of the browse page's update. Whatever a message changed, the next render sees
// diffs and file lists that agree with the page's whitespace setting and selection.
#include "corvane/browse/model/browse_page_update_after_step.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/diff_display_editor.h"

namespace {

void apply_whitespace_setting(browse_page& page) {
    for (loaded_file_diff& diff : page.file_diffs) {
        if (diff.state != loaded_file_diff::load_state::loaded ||
            diff.ignore_whitespace == page.ignore_diff_white_space)
            continue;
        diff.ignore_whitespace = page.ignore_diff_white_space;
        // A text diff's lines are built again; either way its views re-read it.
        if (diff.diff && page.diff_display)
            page.diff_display->rebuild_ignoring_whitespace(*diff.diff, page.ignore_diff_white_space);
        ++diff.revision;
    }
}

// The changed files of the loaded comparison from base to commit, whatever a search matched; null
// while it is not loaded.
const std::vector<ostrel::diff_summary_entry>* unfiltered_tree_diff(const browse_page& page,
                                                                    const ostrel::object_id& base,
                                                                    const ostrel::object_id& commit) {
    for (const loaded_tree_diff& diff : page.tree_diffs)
        if (diff.key.old_id == base && diff.key.new_id == commit)
            return &diff.entries();
    return nullptr;
}

void refresh_table_of_contents(browse_page& page, browse_page_changes& changes) {
    const ostrel::object_id commit = selected_commit(page);
    // Rows animate once the page knows its HEAD; the first snapshot's lists just appear.
    const row_animation animate =
        ostrel::object_id_is_zero(page.head) ? row_animation::none : row_animation::animated;
    if (page.toc_mode) {
        const auto found = page.trees.find(commit);
        const tree_data* tree = found == page.trees.end() ? nullptr : found->second.get();
        page.table_of_contents.set_commit_tree(commit, tree, changes, animate, false);
        // A changed files filter narrows the lists now.
        page.table_of_contents.refilter(commit, {}, nullptr, tree, changes);
        return;
    }
    const ostrel::object_id base = selected_commit_id(page);
    const std::vector<ostrel::diff_summary_entry>* records = unfiltered_tree_diff(page, base, commit);
    page.table_of_contents.set_commit_changes(commit, base, records, changes, animate, false);
    page.table_of_contents.refilter(commit, base, records, nullptr, changes);
}

} // namespace

void run_update_after_step(browse_page& page, browse_page_changes& changes) {
    apply_whitespace_setting(page);
    refresh_table_of_contents(page, changes);
}
