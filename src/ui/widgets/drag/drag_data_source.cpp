// The row drag view: the row mapping both ways and the renumbered source notifications.
#include "ui/widgets/drag/drag_data_source.h"

// Presents a source's rows while one is dragged: the dragged row is taken out and, while drop_row_
// is not -1, a landing row is put in. Two numberings meet here: dragged_row_ counts in source
// rows, drop_row_ in view rows. Questions from the view are mapped back to the source, and source
// notifications are mapped forward, after both fields have been moved to match the change. Hiding
// the dragged row comes first in the forward mapping and the landing row second; create_cell
// undoes them in the opposite order.
drag_data_source::drag_data_source(table_data_source& source, int32_t dragged_row)
    : source_(&source), dragged_row_(dragged_row) {}

int32_t drag_data_source::presented_row(int32_t row) const {
    if (row == dragged_row_)
        return -1;
    // With row 2 dragged and the landing row at 3, source row 5 becomes 4 once the dragged row is
    // gone, then 5 because the landing row pushes it down.
    const int32_t shown = dragged_row_ != -1 && dragged_row_ < row ? row - 1 : row;
    return drop_row_ != -1 && shown >= drop_row_ ? shown + 1 : shown;
}

SP<control> drag_data_source::create_cell(int32_t row, bool is_new) {
    if (row == drop_row_)
        return drop_cell_;
    // The inverse of presented_row: with row 2 dragged and the landing row at 3, view row 5
    // becomes 4, then source row 5 again.
    const int32_t without_drop = drop_row_ != -1 && drop_row_ < row ? row - 1 : row;
    const int32_t source_row =
        dragged_row_ != -1 && without_drop >= dragged_row_ ? without_drop + 1 : without_drop;
    return source_->create_cell(source_row, is_new);
}

int32_t drag_data_source::row_count() {
    return source_->row_count() + (drop_row_ != -1 ? 1 : 0) - (dragged_row_ != -1 ? 1 : 0);
}

void drag_data_source::announce_source_selection(bool selected) {
    if (!subscriber_)
        return;
    const int32_t count = source_->row_count();
    for (int32_t row = 0; row < count; ++row) {
        if (!source_->is_selected(row))
            continue;
        // Uses the current drop_row_, so set_drop_row must store the new value and report the row
        // change before it calls this.
        const int32_t shown = presented_row(row);
        if (shown == -1)
            continue;
        if (selected)
            subscriber_->row_selected(shown);
        else
            subscriber_->row_deselected(shown);
    }
}

void drag_data_source::set_drop_row(int32_t row) {
    if (row == drop_row_)
        return;
    if (subscriber_)
        subscriber_->begin_changes();
    const bool had_drop_row = drop_row_ >= 0;
    if (had_drop_row && subscriber_)
        subscriber_->rows_removed(drop_row_, 1, true);
    drop_row_ = row;
    if (row < 0) {
        if (had_drop_row)
            announce_source_selection(true);
        if (subscriber_)
            subscriber_->end_changes();
        return;
    }
    if (subscriber_) {
        subscriber_->rows_inserted(row, 1, true);
        subscriber_->row_selected(row);
    }
    // The landing row stands for the selection while it is shown.
    if (!had_drop_row)
        announce_source_selection(false);
    if (subscriber_)
        subscriber_->end_changes();
}

void drag_data_source::begin_changes() {
    if (subscriber_)
        subscriber_->begin_changes();
}

void drag_data_source::end_changes() {
    if (subscriber_)
        subscriber_->end_changes();
}

void drag_data_source::all_rows_changed() {
    if (subscriber_)
        subscriber_->all_rows_changed();
}

void drag_data_source::rows_inserted(int32_t index, int32_t count, bool animate) {
    // An insertion right at the dragged row pushes that row down, so index needs no correction
    // then.
    if (dragged_row_ < index) {
        if (dragged_row_ >= 0)
            --index;
    } else {
        dragged_row_ += count;
    }
    if (drop_row_ < index) {
        if (drop_row_ >= 0)
            ++index;
    } else {
        drop_row_ += count;
    }
    if (subscriber_)
        subscriber_->rows_inserted(index, count, animate);
}

void drag_data_source::rows_removed(int32_t index, int32_t count, bool animate) {
    // First in the numbering without the dragged row: a removed dragged row was never shown, so
    // the view loses one row fewer.
    int32_t end = index + count;
    if (dragged_row_ >= end) {
        dragged_row_ -= count;
    } else if (dragged_row_ < index) {
        if (dragged_row_ >= 0) {
            --index;
            --end;
        }
    } else {
        dragged_row_ = -1;
        --end;
    }
    // Then around the landing row, which stays and closes up to where the removed rows began; the
    // rows on either side of it go as two runs.
    int32_t before = end - index;
    int32_t after = 0;
    if (drop_row_ >= end) {
        drop_row_ -= end - index;
    } else if (drop_row_ < index) {
        if (drop_row_ >= 0)
            ++index;
    } else {
        // With rows 2 to 5 going and the landing row at 4, the view is told to remove 2 rows at 2,
        // then 2 at 3, just past the landing row's new place.
        before = drop_row_ - index;
        after = end - drop_row_;
        drop_row_ = index;
    }
    if (!subscriber_)
        return;
    if (before > 0)
        subscriber_->rows_removed(index, before, animate);
    if (after > 0)
        subscriber_->rows_removed(index + 1, after, animate);
}

void drag_data_source::show_row(int32_t row, bool flag, bool animate) {
    const int32_t shown = presented_row(row);
    if (shown != -1 && subscriber_)
        subscriber_->show_row(shown, flag, animate);
}
