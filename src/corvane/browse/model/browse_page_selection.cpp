// The history selection of the browse page: setting and clearing it, keeping the selected commits
// selected while the rows are laid out again, and page modes. The lowest of the three layers of
// the page's movements: it uses neither the refs' visibility nor the navigation.
#include "corvane/browse/history/row_lookup.h"
#include "corvane/browse/model/browse_page.h"

#include <algorithm>

namespace {

// The rows from a to b, in either order; empty when either is missing.
index_set span_of(int32_t a, int32_t b) {
    // A negative row means the commit was not found. Otherwise the range is half-open: rows 5 and
    // 2 give 2 up to but not including 6.
    if (a < 0 || b < 0)
        return {};
    index_set out;
    out.add_range(std::min(a, b), std::max(a, b) + 1);
    return out;
}

} // namespace

bool working_directory_shown(selection_reads page) {
    return !commit_row_selected(page) && !shows_filtered_history(page.mode().mode);
}

namespace {

// What belongs to the files of one selection: the chosen file, image comparison records and the
// per-file view choices. Callers run it only when the selection really changes.
void clear_per_selection_state(page_parts<browse_history_state, browse_file_view_state> page) {
    page.history().details_view = file_selection_target::none();
    page.file_view().image_diff_state.clear_records();
    page.file_view().full_context_files.clear();
    page.file_view().load_anyway_files.clear();
}

} // namespace

void set_selection(selection_parts page, index_set selection) {
    page.layout().resize_commit_sections = true;
    // Range ends are exclusive, so end - 1 is the last selected row. An empty or negative
    // selection goes through clear_selection.
    if (selection.empty() || selection.ranges().front().begin < 0 || selection.ranges().back().end - 1 < 0) {
        clear_selection(page);
        return;
    }
    // Selecting the same rows again keeps the chosen file and the per-file state, though the
    // resize request above still stands.
    if (selection.equals(page.history().history_selection))
        return;
    page.history().history_selection = std::move(selection);
    clear_per_selection_state(page);
    page.message().empty_message_warning = false;
}

void select_row(selection_parts page, int32_t row) {
    set_selection(page, span_of(row, row));
}

// Returns early when nothing is selected, and then leaves details_view as it was; reset_selection
// therefore resets that itself.
void clear_selection(selection_parts page) {
    if (page.history().history_selection.empty())
        return;
    page.history().history_selection = index_set();
    clear_per_selection_state(page);
}

// Row numbers do not survive a rebuild, so the commits at both ends of the selection are carried
// across as pointers and looked up again. Commits at rows 3 and 5 with two new rows above them end
// up selected as 5 to 7. With no row selected, the fallback commit takes the place of both ends.
void rebuild_keeping_selection(page_parts<browse_history_state, const browse_mode_state, browse_layout_state,
                                          browse_file_view_state, browse_commit_message_state>
                                   page,
                               const std::function<void()>& rebuild, const commit_summary* fallback) {
    const index_set& selected = page.history().history_selection;
    const std::vector<commit_summary*>& before = shown_rows(page);
    const commit_summary* first = fallback;
    const commit_summary* last = fallback;
    if (commit_row_selected(page)) {
        first = commit_at(before, selected.ranges().front().begin);
        last = commit_at(before, selected.ranges().back().end - 1);
    }
    rebuild();
    if (shows_filtered_history(page.mode().mode))
        return;
    const std::vector<commit_summary*>& after = shown_rows(page);
    int32_t first_row = row_of(after, first);
    int32_t last_row = row_of(after, last);
    // The first commit is gone: the fallback's row is selected instead, and the chosen file goes
    // with the old commit. If the fallback has no row either, both are -1 and set_selection
    // clears.
    if (first_row < 0) {
        first_row = last_row = row_of(after, fallback);
        page.history().details_view = file_selection_target::none();
    } else if (last_row < 0) {
        last_row = first_row;
    }
    set_selection(page, span_of(first_row, last_row));
}

// Carries the selected commits over to the rows of the new mode. With keep, a first commit hidden
// by collapsed merges is revealed; without it, a commit missing from the new rows is simply no
// longer selected.
void set_mode(mode_parts page, ui_mode new_mode, bool keep, browse_page_changes& changes) {
    browse_history_state& history = page.history();
    browse_mode_state& modes = page.mode();
    if (new_mode == modes.mode)
        return;
    history.details_view = file_selection_target::none();
    const std::vector<commit_summary*>& before = shown_rows(page);
    const commit_summary* first = nullptr;
    const commit_summary* last = nullptr;
    if (commit_row_selected(page)) {
        first = commit_at(before, history.history_selection.ranges().front().begin);
        last = commit_at(before, history.history_selection.ranges().back().end - 1);
    }
    if (modes.mode == ui_mode::search)
        modes.search_input.submit();
    // The mode must change before the next calls, since update_search_file_matches and shown_rows
    // both read it.
    modes.mode = new_mode;
    update_search_file_matches(page);
    const bool filtered = shows_filtered_history(modes.mode);
    history_rows& shown = filtered ? history.filtered_history : history.history;
    if (keep && first && shown.collapse_merges && shown.index_of(first) < 0) {
        std::vector<list_change>& list =
            changes.list(filtered ? change_list::filtered_history : change_list::history);
        shown.reveal(const_cast<commit_summary*>(first), filtered ? nullptr : &history.lane_state, list);
    }
    // Rows are looked up after any reveal, which may have moved them. If either end is missing the
    // span is empty and the selection is cleared.
    set_selection(page, span_of(row_of(shown_rows(page), first), row_of(shown_rows(page), last)));
}

// The selection is cleared first, so set_mode finds no commit to carry into the history.
void reset_selection(mode_parts page, browse_page_changes& changes) {
    clear_selection(page);
    if (page.mode().mode != ui_mode::history)
        set_mode(page, ui_mode::history, false, changes);
    page.history().details_view = file_selection_target::none();
}
