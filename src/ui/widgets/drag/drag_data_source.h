// The rows of a tab set while one of them is dragged: the dragged row hidden and, where it would
// land, one more row showing the drop cell. Source changes are passed on in the view's numbering.
#pragma once

#include <cstdint>

#include "ui/controls/data/table_data_source.h"
#include "ui/controls/tree/control.h"

// Main thread. The owner sets the view's subscriber and makes the view the source's subscriber.
class drag_data_source : public tabset_data_source, public table_data_source::subscriber {
public:
    // dragged_row: the source row being dragged, or -1.
    drag_data_source(table_data_source& source, int32_t dragged_row);

    int32_t dragged_row() const { return dragged_row_; }
    int32_t drop_row() const { return drop_row_; }
    // The cell shown at the drop row.
    void set_drop_cell(SP<control> cell) { drop_cell_ = std::move(cell); }
    // Moves (or with -1 removes) the landing row and tells the subscriber; the landing row shows as
    // the selection while there is one.
    void set_drop_row(int32_t row);
    // Where source row `row` is shown; -1 for the dragged row.
    int32_t presented_row(int32_t row) const;

    // The view: cells and count in its numbering, the dragged row selected, nothing else.
    void set_subscriber(table_data_source::subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override;
    bool row_clicked(int32_t, const px_mouse_button_event_t&) override { return false; }
    bool is_selectable(int32_t) override { return false; }
    bool is_selected(int32_t row) override { return row == dragged_row_; }
    void move_selection(int32_t, bool, bool) override {}
    void select_first() override {}
    void select_last() override {}

    // What the source reports, renumbered for the view.
    void begin_changes() override;
    void end_changes() override;
    void rows_inserted(int32_t index, int32_t count, bool animate) override;
    void rows_removed(int32_t index, int32_t count, bool animate) override;
    void rows_changed(int32_t, int32_t) override {}
    void all_rows_changed() override;
    void show_row(int32_t row, bool flag, bool animate) override;
    void row_selected(int32_t) override {}
    void row_deselected(int32_t) override {}

protected:
    ~drag_data_source() override = default;

private:
    // Tells the subscriber, when there is one, about every selected source row still shown.
    void announce_source_selection(bool selected);

    SP<table_data_source> source_;
    table_data_source::subscriber* subscriber_ = nullptr;
    SP<control> drop_cell_;
    int32_t dragged_row_;
    int32_t drop_row_ = -1;
};
