// Making the page for a repository found before, and the page model's queries over its history selection
// and working directory.
#include "corvane/browse/model/browse_page.h"

#include <utility>

// Builds a page from a found location by moving its paths and the earlier commit messages in, and
// answers questions about local changes, the rows on view and the selection from the page's own
// state.
browse_page::browse_page() = default;

browse_page::browse_page(page_location location, std::vector<std::string> previous_messages) : browse_page() {
    previous_commit_messages = std::move(previous_messages);
    git_dir = std::move(location.git_dir);
    working_dir = std::move(location.working_dir);
    worktree_from_config = location.worktree_from_config;
}

browse_page::~browse_page() = default;

bool browse_working_state::has_local_changes() const {
    return !unmerged_files.empty() || !modified_files.empty() || !staged_files.empty();
}

const std::vector<commit_summary*>& shown_rows(selection_reads page) {
    const ui_mode mode = page.mode().mode;
    return mode == ui_mode::search || mode == ui_mode::blame ? page.history().filtered_history.rows
                                                             : page.history().history.rows;
}

bool commit_row_selected(selection_reads page) {
    const index_set& selection = page.history().history_selection;
    // Row -1 sorts before the commits, so looking at the first range is enough: -1 to 2 gives
    // false even though commits are selected too, 3 to 4 gives true.
    return !selection.empty() && selection.ranges().front().begin >= 0;
}
