// The selection rules of tables.
#include "ui/widgets/table/table_selection.h"

#include <algorithm>

// Applies clicks, keyboard moves and direct calls to a set of rows and an anchor, where -1 means
// no anchor. Clicks and moves end in select() or extend_to(), which change the set before they
// report to the handler, so a handler that looks back sees the new state. Ranges are half-open
// throughout. Clearing also drops the anchor, so code that wants to keep it must save it or set it
// again afterwards. The initial set given here is not reported, as no handler is attached yet.
table_selection::table_selection(const index_set& initial) {
    set(initial, -1);
}

void table_selection::report_added(int32_t begin, int32_t end) {
    if (handler_)
        handler_->added_to_selection(begin, end);
}

void table_selection::report_removed(int32_t begin, int32_t end) {
    if (handler_)
        handler_->removed_from_selection(begin, end);
}

bool table_selection::set(const index_set& s, int32_t anchor) {
    // Settled before clear() resets anchor_. With an old anchor of 5 and a new set of [2, 4) and
    // [8, 10), the anchor becomes 2. An explicit anchor is stored without checking that s holds
    // it.
    if (anchor == -1 && !s.empty())
        anchor = s.contains(anchor_) ? anchor_ : s.ranges().front().begin;
    if (s.equals(selected_)) {
        anchor_ = anchor;
        return false;
    }
    // Old ranges are reported as removed and the new ones as added, so a row in both sets is
    // reported twice.
    clear();
    selected_ = s;
    anchor_ = anchor;
    for (const index_set::range& r : s.ranges())
        report_added(r.begin, r.end);
    return true;
}

void table_selection::clear() {
    // Emptied before the handler hears of it, so that it sees the new state.
    const index_set old = selected_;
    selected_ = index_set();
    anchor_ = -1;
    for (const index_set::range& r : old.ranges())
        report_removed(r.begin, r.end);
}

selection_change table_selection::select(int32_t row, bool toggle, bool set_anchor) {
    if (toggle && selected_.contains(row)) {
        selected_.remove_range(row, row + 1);
        // An anchor that leaves the set moves to the start of the last remaining range: with [1,
        // 3) and [6, 9) left, to 6.
        if (row == anchor_)
            anchor_ = selected_.empty() ? -1 : selected_.ranges().back().begin;
        report_removed(row, row + 1);
        return selection_change::row_removed;
    }
    if (toggle) {
        if (set_anchor)
            anchor_ = row;
        selected_.add_range(row, row + 1);
        report_added(row, row + 1);
        return selection_change::row_added;
    }
    // The row is already the whole selection, so nothing is reported and the anchor stays,
    // whatever set_anchor says.
    if (selected_.equals(index_set({{row, row + 1}})))
        return selection_change::none;
    // This resets the anchor too; without set_anchor there is none afterwards.
    clear();
    if (set_anchor)
        anchor_ = row;
    selected_.add_range(row, row + 1);
    report_added(row, row + 1);
    return selection_change::single_row;
}

void table_selection::extend_to(int32_t row, bool replace, bool move_anchor) {
    if (anchor_ == -1)
        return;
    if (replace) {
        const int32_t anchor = anchor_;
        clear();
        anchor_ = anchor;
    }
    // Both end rows are included in either direction: anchor 5 and row 2 give [2, 6). The report
    // covers the full range, including rows that were selected before.
    const int32_t begin = std::min(anchor_, row);
    const int32_t end = std::max(anchor_, row) + 1;
    selected_.add_range(begin, end);
    report_added(begin, end);
    if (move_anchor)
        anchor_ = row;
}

selection_change table_selection::click(int32_t row, const px_mouse_button_event_t& event) {
    if (event.click_count == 0)
        return selection_change::none;
    if (event.button == px_button_right) {
        // A right click inside the selection keeps it for the context menu.
        if (selected_.contains(row))
            return selection_change::none;
        return select(row, false, true);
    }
    const uint32_t keys = event.modifiers & px_mod_keys;
    if (swap_mode_ && keys == px_mod_alt) {
        if (selected_.contains(row))
            return selection_change::none;
        // Only a selected anchor can leave: toggling a missing anchor (-1 included) would add it.
        if (selected_.contains(anchor_))
            select(anchor_, true, true);
        // The clicked row is known to be unselected here, so the toggle adds it and makes it the
        // anchor.
        select(row, true, true);
        return selection_change::swapped;
    }
    const bool ctrl = (keys & px_mod_ctrl) != 0;
    if (keys & px_mod_shift) {
        // The anchor stays put, so a further Shift-click measures from the same row. Ctrl keeps
        // the rows already selected.
        extend_to(row, !ctrl, false);
        return ctrl ? selection_change::range_added : selection_change::range_selected;
    }
    return select(row, ctrl, true);
}

void table_selection::move(int32_t delta, bool extend) {
    const int32_t count = row_count();
    // An empty table has no row to go to.
    if (anchor_ == -1 || count <= 0)
        return;
    // Added in 64 bits so that a very large delta cannot overflow before the clamp. Anchor 3 with
    // delta -10 ends at row 0.
    const int64_t wanted = static_cast<int64_t>(anchor_) + delta;
    const auto target = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, count - 1));
    if (extend)
        extend_to(target, false, true);
    else
        select(target, false, true);
}

void table_selection::select_first() {
    if (row_count() > 0)
        select(0, false, true);
}

void table_selection::select_last() {
    const int32_t count = row_count();
    if (count > 0)
        select(count - 1, false, true);
}

void table_selection::rows_inserted(int32_t index, int32_t count) {
    if (count <= 0)
        return;
    selected_.insert_indexes(index, count);
    // A row inserted exactly at the anchor pushes it down.
    if (anchor_ >= index)
        anchor_ += count;
}

void table_selection::rows_removed(int32_t index, int32_t count) {
    if (count <= 0)
        return;
    selected_.remove_indexes(index, count);
    // Removing 3 rows at 5 moves anchor 8 to 5, while anchor 7 was itself removed and becomes -1.
    if (anchor_ >= index + count)
        anchor_ -= count;
    else if (anchor_ >= index)
        anchor_ = -1;
}
