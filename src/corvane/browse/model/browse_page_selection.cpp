// The history selection of the browse page: setting and clearing it, keeping the selected commits
// selected while the rows are laid out again, and page modes. The lowest of the three layers of
// the page's movements: it uses neither the refs' visibility nor the navigation.
#include "corvane/browse/history/row_lookup.h"
#include "corvane/browse/model/browse_page.h"

#include <algorithm>

namespace {

// The rows from a to b, in either order; empty when either is missing.
index_set span_of(int32_t a, int32_t b) {
    if (a < 0 || b < 0)
        return {};
    index_set out;
    out.add_range(std::min(a, b), std::max(a, b) + 1);
    return out;
}

} // namespace

bool browse_page::working_directory_shown() const {
    return !commit_row_selected() && !shows_filtered_history(mode);
}

namespace {

void clear_per_selection_state(browse_page& page) {
    page.details_view = file_selection_target::none();
    page.image_diff_state.clear_records();
    page.full_context_files.clear();
    page.load_anyway_files.clear();
}

} // namespace

void browse_page::set_selection(index_set selection) {
    resize_commit_sections = true;
    if (selection.empty() || selection.ranges().front().begin < 0 || selection.ranges().back().end - 1 < 0) {
        clear_selection();
        return;
    }
    if (selection.equals(history_selection))
        return;
    history_selection = std::move(selection);
    clear_per_selection_state(*this);
    empty_message_warning = false;
}

void browse_page::select_row(int32_t row) {
    set_selection(span_of(row, row));
}

void browse_page::clear_selection() {
    if (history_selection.empty())
        return;
    history_selection = index_set();
    clear_per_selection_state(*this);
}

void browse_page::rebuild_keeping_selection(const std::function<void()>& rebuild,
                                            const commit_summary* fallback) {
    const std::vector<commit_summary*>& before = rows();
    const commit_summary* first = fallback;
    const commit_summary* last = fallback;
    if (commit_row_selected()) {
        first = commit_at(before, history_selection.ranges().front().begin);
        last = commit_at(before, history_selection.ranges().back().end - 1);
    }
    rebuild();
    if (shows_filtered_history(mode))
        return;
    const std::vector<commit_summary*>& after = rows();
    int32_t first_row = row_of(after, first);
    int32_t last_row = row_of(after, last);
    if (first_row < 0) {
        first_row = last_row = row_of(after, fallback);
        details_view = file_selection_target::none();
    } else if (last_row < 0) {
        last_row = first_row;
    }
    set_selection(span_of(first_row, last_row));
}

void browse_page::set_mode(ui_mode new_mode, bool keep, browse_page_changes& changes) {
    if (new_mode == mode)
        return;
    details_view = file_selection_target::none();
    const std::vector<commit_summary*>& before = rows();
    const commit_summary* first = nullptr;
    const commit_summary* last = nullptr;
    if (commit_row_selected()) {
        first = commit_at(before, history_selection.ranges().front().begin);
        last = commit_at(before, history_selection.ranges().back().end - 1);
    }
    if (mode == ui_mode::search)
        search_input.submit();
    mode = new_mode;
    update_search_file_matches();
    history_rows& shown = shown_history();
    if (keep && first && shown.collapse_merges && shown.index_of(first) < 0) {
        std::vector<list_change>& list =
            changes.list(shows_filtered_history(mode) ? change_list::filtered_history : change_list::history);
        shown.reveal(const_cast<commit_summary*>(first), shows_filtered_history(mode) ? nullptr : &lane_state,
                     list);
    }
    set_selection(span_of(row_of(rows(), first), row_of(rows(), last)));
}

void browse_page::reset_selection(browse_page_changes& changes) {
    clear_selection();
    if (mode != ui_mode::history)
        set_mode(ui_mode::history, false, changes);
    details_view = file_selection_target::none();
}
