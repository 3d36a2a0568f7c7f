// The selection a table's data source keeps for its rows: the selected rows, an anchor row, the
// click and keyboard rules, and the bookkeeping that keeps both on the same rows as rows come and go.
#pragma once

#include <cstdint>

#include "core/containers/index_set.h"
#include "platform/px_event.h"

// What a click or select call did to the selection.
enum class selection_change : int32_t {
    none = 0,
    single_row = 1,
    row_added = 2,
    row_removed = 3,
    range_added = 4,
    range_selected = 5,
    swapped = 6,
};

// Main thread.
class table_selection {
public:
    // The data source behind the selection, told which rows entered or left it.
    class handler {
    public:
        virtual ~handler() = default;
        virtual int32_t row_count() = 0;
        virtual void added_to_selection(int32_t /*begin*/, int32_t /*end*/) {}
        virtual void removed_from_selection(int32_t /*begin*/, int32_t /*end*/) {}
    };

    explicit table_selection(const index_set& initial = index_set());

    void set_handler(handler* h) { handler_ = h; }
    // Lets an Alt-click swap the anchor row for the clicked row.
    void set_swap_mode(bool on) { swap_mode_ = on; }

    const index_set& selected() const { return selected_; }
    bool is_selected(int32_t row) const { return selected_.contains(row); }
    // -1 when there is none.
    int32_t anchor() const { return anchor_; }

    // Replaces the selection. An anchor of -1 keeps the current one when s holds it, else takes the
    // start of s. False when s equals the current set (only the anchor was stored).
    bool set(const index_set& s, int32_t anchor);
    selection_change select(int32_t row, bool toggle, bool set_anchor);
    void clear();
    // Adds the rows between the anchor and row; with replace, they become the whole selection.
    void extend_to(int32_t row, bool replace, bool move_anchor);
    selection_change click(int32_t row, const px_mouse_button_event_t& event);
    // Moves the anchor by delta rows, within the table, selecting the row it reaches or extending
    // the selection to it.
    void move(int32_t delta, bool extend);
    void select_first();
    void select_last();

    // The table inserted or removed rows; the selection and the anchor stay on their rows.
    void rows_inserted(int32_t index, int32_t count);
    void rows_removed(int32_t index, int32_t count);

private:
    int32_t row_count() const { return handler_ ? handler_->row_count() : 0; }
    void report_added(int32_t begin, int32_t end);
    void report_removed(int32_t begin, int32_t end);

    handler* handler_ = nullptr;
    index_set selected_;
    int32_t anchor_ = -1;
    bool swap_mode_ = false;
};
