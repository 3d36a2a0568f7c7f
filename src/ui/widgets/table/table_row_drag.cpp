// Row presses and the table's side of a row drag: the press that clicks a row or starts its drag
// handler, the dragged row following the pointer, the rows sliding aside for it, and putting it back.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"
#include "ui/widgets/table/table_row_drag_handler.h"

namespace {

// How long a row takes to slide aside for the dragged row.
constexpr double slide_seconds = 0.12;

// A release carries a click count of 0 and a double click 2, so neither passes.
bool is_single_left_press(const px_mouse_button_event_t& e) {
    return e.button == px_button_left && e.click_count == 1;
}

// Moves the row vertically only: x0, x1 and the height stay as they were.
void move_dragged_row_to_y(control& c, double y) {
    const rect b = c.bounds();
    c.set_bounds({b.x0, y, b.x1, y + (b.y1 - b.y0)});
}

} // namespace

// Works from the pointer position rather than from this row: the row number found there goes to
// the drag tracker, while the source and the handler get the matching source index. The return
// value tells whether one of those two took the press; starting a drag does not change it.
bool table_row::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return themed_control::handle_event(event);
    const px_mouse_button_event_t& press = event.button;
    table_control& table = *table_;
    const int32_t r = table.row_at_y(press.position.y - table.bounds_in_window().y0);
    if (r < 0)
        return false;
    const int32_t index = table.source_index(r);
    // Held: the calls below may take the row out of the table.
    const SP<table_row> pressed(table.row_control(r));
    bool handled = table.data_source().row_clicked(index, press);
    if (!handled && table.handler())
        handled = table.handler()->row_mouse_event(index, press);
    // The callbacks above may have taken the row out of its window, so window() is asked again
    // here. pressed is null when no control is realised for r.
    if (!handled && pressed && window() && is_single_left_press(press)) {
        const SP<drag_handler> tracker(new table_row_drag_handler(table, r, *pressed, press.position));
        window()->begin_drag(tracker.get());
    }
    // Focus does not depend on handled: a press the source consumed still focuses the table.
    if (table.row_click_focus && table.focus_on_click && is_single_left_press(press))
        focus(table);
    return handled;
}

// p is in table coordinates. drag_offset_ is the point inside the row where it was grabbed, so
// subtracting it gives the row's top.
void table_control::move_row_drag(vec2 p) {
    table_row* dragged = drag_control_.get();
    if (!dragged)
        return;
    move_dragged_row_to_y(*dragged, p.y - drag_offset_.y);
    const rect place = dragged->bounds();
    if (row_height_ > 0) {
        // The middle of the dragged row picks the target. With rows 20 high, a pointer at 57 and a
        // grab offset of 5, the top is 52 and the middle 62, which truncates to row 3.
        const double middle = p.y - drag_offset_.y + (place.y1 - place.y0) / 2;
        int32_t c = std::min(int32_t(std::trunc(middle / row_height_)), data_source_->row_count() - 1);
        // The source may redirect the drop to another row or refuse it with a negative index; a
        // refusal leaves the previous target and the gap where they are.
        if (c >= 0)
            c = data_source_->drop_index(c, dragged_payload_.get());
        if (c >= 0 && c != drag_target_) {
            drag_target_ = c;
            slide_rows_to_places();
        }
    }
    if (scroll_host_)
        scroll_host_->scroll_rect_into_view(place, 0, true, true);
}

// Closes the gap the dragged row left, then opens one at the target. With height 20, row 1 dragged
// to 3: row 2 goes to 20, row 3 to 40 and row 4 stays at 80, leaving 60 free. With both drag
// indexes at -1 the two shifts cancel and the plain place results.
double table_control::drag_place_of(int32_t row) const {
    const double h = row_height_;
    double y = row * h;
    if (row > drag_row_)
        y -= h;
    if ((drag_row_ >= drag_target_ && row >= drag_target_) ||
        (drag_row_ < drag_target_ && row > drag_target_))
        y += h;
    return y;
}

void table_control::slide_rows_to_places() {
    const double now = animation_time();
    for (int32_t i = 0; i < slot_count(); ++i) {
        table_row* row = row_slots_[size_t(i)].row.get();
        if (!row)
            continue;
        const double target = drag_place_of(first_slot_row_ + i);
        auto* running = dynamic_cast<position_animation*>(row->find_animation("position.y"));
        // A row already sliding gets a further key instead of a second animation, so it turns
        // round from where it is. Comparing the end value first keeps repeated calls from piling
        // up equal keys.
        if (running) {
            if (running->track().end_value() != target)
                running->add_key(now + slide_seconds, target);
            continue;
        }
        const double top = row->bounds().y0;
        if (top == target)
            continue;
        auto slide = std::make_unique<position_animation>(*row, 1);
        slide->add_key(now, top);
        slide->add_key(now + slide_seconds, target);
        row->add_animation(std::move(slide));
    }
}

void table_control::restore_drag_control() {
    if (!drag_control_)
        return;
    // The slot is found through drag_row_, so this must run before the drag state is cleared. If
    // the row has scrolled out of the slots, or its slot is filled, the control leaves the table
    // instead.
    const int32_t i = drag_row_ - first_slot_row_;
    if (i >= 0 && i < slot_count() && !row_slots_[size_t(i)].row)
        row_slots_[size_t(i)].row = drag_control_;
    else if (drag_control_->parent() == this)
        remove_child(drag_control_.get());
    drag_control_ = nullptr;
}

void table_control::cancel_row_drag() {
    if (drag_row_ < 0)
        return;
    restore_drag_control();
    // Held across the clearing, because the source is told last, when the table no longer has a
    // drag.
    const SP<ref_counted> payload = dragged_payload_;
    clear_drag_state();
    slide_rows_to_places();
    data_source_->row_drag_cancelled(payload.get());
}

void table_control::drag_rows_inserted(int32_t index, int32_t count) {
    if (drag_row_ < 0)
        return;
    // Both indexes stay on their rows. Inserting 2 rows at 5 leaves a dragged row 4 alone and
    // moves a target of 6 to 8.
    if (drag_row_ >= index)
        drag_row_ += count;
    if (drag_target_ >= index)
        drag_target_ += count;
}

void table_control::drag_rows_removed(int32_t index, int32_t count) {
    if (drag_row_ < 0)
        return;
    if (drag_row_ >= index && drag_row_ - index < count) {
        // The dragged row is gone: there is nothing left to drop. Its control goes back into its
        // slot, which the removal then takes away with the row.
        cancel_row_drag();
        return;
    }
    if (drag_row_ - index >= count)
        drag_row_ -= count;
    // A target inside the removed rows falls to the first row after them. Removing 3 rows at 5
    // turns target 6 into 5 and target 9 into 6.
    if (drag_target_ >= index)
        drag_target_ = drag_target_ - index >= count ? drag_target_ - count : index;
    // When the removed rows were the last ones, index is one past the end, so the target steps
    // back to the final row.
    drag_target_ = std::min(drag_target_, data_source_->row_count() - 1);
}
