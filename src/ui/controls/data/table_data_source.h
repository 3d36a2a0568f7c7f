// The rows of a table or tab set as their data source owns them: cells, counts, dragging, selection
// and movement. Implemented by the list, table and tree sources, the filter source, the drag source
// and the root window's tab source.
#pragma once

#include <cstdint>

#include "core/memory/ref_counted.h"
#include "platform/px_event.h"

class control;

// Shared by the table that shows it and the owner that fills it.
class table_data_source : public ref_counted {
public:
    // The one party told about changes to the rows (a table or a tab set). A source brackets each
    // batch of changes with begin_changes and end_changes; batches may nest.
    class subscriber {
    public:
        virtual ~subscriber() = default;
        virtual void begin_changes() = 0;
        virtual void end_changes() = 0;
        // Rows index .. index + count - 1 are new; the rows from index on moved down by count.
        virtual void rows_inserted(int32_t index, int32_t count, bool animate) = 0;
        // Rows index .. index + count - 1 went; the rows after them moved up by count.
        virtual void rows_removed(int32_t index, int32_t count, bool animate) = 0;
        // The rows stay but their cells must be made again.
        virtual void rows_changed(int32_t index, int32_t count) = 0;
        virtual void all_rows_changed() = 0;
        // flag: place the row just inside the nearer edge rather than with room around it.
        virtual void show_row(int32_t row, bool flag, bool animate) = 0;
        virtual void row_selected(int32_t row) = 0;
        virtual void row_deselected(int32_t row) = 0;
    };

    // Hears every report and does nothing with it: for taking a replay without passing it on.
    class ignoring_subscriber : public subscriber {
    public:
        void begin_changes() override {}
        void end_changes() override {}
        void rows_inserted(int32_t, int32_t, bool) override {}
        void rows_removed(int32_t, int32_t, bool) override {}
        void rows_changed(int32_t, int32_t) override {}
        void all_rows_changed() override {}
        void show_row(int32_t, bool, bool) override {}
        void row_selected(int32_t) override {}
        void row_deselected(int32_t) override {}
    };

    // Stores the one subscriber (or none).
    virtual void set_subscriber(subscriber* s) = 0;
    // The cell control of a row, sized to its preferred size; none when there is no cell.
    virtual SP<control> create_cell(int32_t row, bool is_new) = 0;
    virtual int32_t row_count() = 0;
    // Dragging rows. Most sources have rows that cannot be dragged: by default no row gives a
    // payload, every drop is refused and nothing is moved.
    // None: the row cannot be dragged.
    virtual SP<ref_counted> drag_payload(int32_t /*row*/) { return nullptr; }
    // Where a dragged payload may land near index; -1 refuses.
    virtual int32_t drop_index(int32_t /*index*/, ref_counted* /*payload*/) { return -1; }
    // The source removes or inserts the row and tells its subscriber.
    virtual void remove_row(int32_t /*index*/) {}
    virtual void insert_row(int32_t /*index*/, ref_counted* /*payload*/) {}
    virtual void row_moved(ref_counted* /*payload*/) {}
    virtual void row_drag_cancelled(ref_counted* /*payload*/) {}
    // The cell of a payload dragged in from elsewhere.
    virtual SP<control> create_drop_cell(ref_counted* /*payload*/) { return nullptr; }
    virtual bool source_handle_event(const px_event_t&) { return false; }
    virtual bool row_clicked(int32_t index, const px_mouse_button_event_t& event) = 0;
    virtual bool is_selectable(int32_t row) = 0;
    virtual bool is_selected(int32_t row) = 0;
    virtual bool is_highlighted(int32_t) { return false; }
    // Moves the selection's anchor by delta to a selectable row, extending with extend, and with
    // show asks the subscriber to show it.
    virtual void move_selection(int32_t delta, bool extend, bool show) = 0;
    // The row move_selection starts from (the selection's anchor); -1 when there is none or the
    // source does not say.
    virtual int32_t selection_cursor() { return -1; }
    virtual void select_first() = 0;
    virtual void select_last() = 0;
    // Sideways movement (trees collapse or expand).
    virtual void move_left(bool /*by_words*/) {}
    virtual void move_right(bool /*by_words*/) {}

protected:
    ~table_data_source() override = default;
};

// The data source of a tab set.
class tabset_data_source : public table_data_source {
public:
    virtual bool front_layer(int32_t) { return false; }
    virtual bool has_multiple_selection() { return false; }

protected:
    ~tabset_data_source() override = default;
};
