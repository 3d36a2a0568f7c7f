// The press protocol of table rows: click on release, or drag the row and drop it.
#include "ui/widgets/table/table_row_drag_handler.h"

#include <cmath>
#include <memory>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

namespace {

// How long the dropped row takes to slide into its place.
constexpr double drop_slide_seconds = 0.12;

} // namespace

// The row control is held as well as its number, so that a release can tell whether the same
// control still stands at that row.
table_row_drag_handler::table_row_drag_handler(table_control& table, int32_t row, table_row& row_control,
                                               vec2 press)
    : table_(&table), row_(row), row_control_(&row_control), press_(press), current_(press),
      button_(px_button_left) {}

table_row_drag_handler::~table_row_drag_handler() {
    if (dragging())
        table_->cancel_row_drag();
}

// Both parts are needed: the table can end a drag by itself, for instance when the dragged row is
// removed, and this handler then still has started_drag_ set.
bool table_row_drag_handler::dragging() const {
    return started_drag_ && table_->drag_row() >= 0;
}

vec2 table_row_drag_handler::in_table(vec2 window_point) const {
    const rect origin = table_->bounds_in_window();
    return {window_point.x - origin.x0, window_point.y - origin.y0};
}

drag_answer table_row_drag_handler::pointer_event(const px_event_t& event) {
    // Once the table has left its window the press cannot go on, so the drag is undone and the
    // event is passed on to others.
    if (!table_->window()) {
        if (dragging())
            table_->cancel_row_drag();
        return drag_answer::finished_pass_on;
    }
    switch (event.kind) {
    case px_event_key:
        // Escape acts when the key is released. Other key events are swallowed while the button is
        // held.
        if (!event.key.down && event.key.key_code == px_key_escape) {
            if (dragging())
                table_->cancel_row_drag();
            return drag_answer::finished;
        }
        return drag_answer::handled;
    case px_event_mouse_move:
        if (button_ == px_button_left)
            pointer_moved(event.move.position);
        return drag_answer::handled;
    case px_event_mouse_button:
        // A click count of 0 marks the release. Presses and releases of other buttons are taken
        // without effect, so they cannot disturb the drag.
        if (event.button.button != button_ || event.button.click_count != 0)
            return drag_answer::handled;
        release(event.button);
        return drag_answer::finished;
    default:
        return drag_answer::not_taken;
    }
}

// The position is stored even before a drag exists, since start_drag() and tick() read it.
void table_row_drag_handler::pointer_moved(vec2 position) {
    current_ = position;
    if (dragging()) {
        table_->move_row_drag(in_table(current_));
        return;
    }
    // One attempt per press: after a refusal, or after the table ended the drag, further movement
    // does not start another.
    if (started_drag_ || drag_refused_)
        return;
    // Moving by (2, 2) travels about 2.83 and is still a click; (3, 0) starts the drag.
    if (std::hypot(current_.x - press_.x, current_.y - press_.y) >= drag_threshold)
        start_drag();
}

void table_row_drag_handler::start_drag() {
    table_data_source& source = table_->data_source();
    SP<ref_counted> payload = source.drag_payload(row_);
    if (!payload) {
        drag_refused_ = true;
        return;
    }
    // The row may have lost its control since the press. The source has already handed out a
    // payload, so it is told that the drag is off.
    table_row* control = table_->row_control(row_);
    if (!control) {
        drag_refused_ = true;
        source.row_drag_cancelled(payload.get());
        return;
    }
    // The grab offset comes from the press, not from the current pointer. A press at table y 57 on
    // a row whose top is 40 gives 17, and that point of the row stays under the pointer.
    const vec2 press = in_table(press_);
    const rect place = control->bounds();
    table_->start_row_drag(row_, {press.x - place.x0, press.y - place.y0}, std::move(payload));
    started_drag_ = true;
    // Catches up with the distance already travelled to reach the threshold.
    table_->move_row_drag(in_table(current_));
}

void table_row_drag_handler::tick(double) {
    if (dragging())
        table_->move_row_drag(in_table(current_));
}

void table_row_drag_handler::release(const px_mouse_button_event_t& event) {
    if (!dragging()) {
        click(event);
        return;
    }
    if (table_->drag_target() < 0) {
        table_->cancel_row_drag();
        return;
    }
    drop();
}

// Counts as a click if the release is over the pressed row and that row still has the same
// control. The source is asked first, the handler when the source declines.
void table_row_drag_handler::click(const px_mouse_button_event_t& event) {
    const vec2 at = in_table(event.position);
    if (table_->row_at_y(at.y) != row_ || table_->row_control(row_) != row_control_.get())
        return;
    const int32_t index = table_->source_index(row_);
    if (table_->data_source().row_clicked(index, event))
        return;
    if (table_control_handler* handler = table_->handler())
        handler->row_mouse_event(index, event);
}

void table_row_drag_handler::drop() {
    table_control& table = *table_;
    // All of this is read first, because restoring the control and clearing the state below give
    // it up.
    const int32_t from = table.drag_row();
    const int32_t to = table.drag_target();
    const SP<ref_counted> payload(table.dragged_payload());
    const double dropped_y =
        table.drag_control() ? table.drag_control()->bounds().y0 : to * table.row_height();
    table.restore_drag_control();
    table.clear_drag_state();
    table_data_source& source = table.data_source();
    // The removal and the insertion form one batch, so the table settles once. Both ways out of
    // here must end it.
    table.begin_changes();
    if (to == from) {
        table.slide_rows_to_places();
        source.row_drag_cancelled(payload.get());
        table.end_changes();
        return;
    }
    source.remove_row(from);
    // to counts rows after the removal. Moving B from 1 to 3 in A B C D leaves A C D, and
    // inserting at 3 gives A C D B, which matches the gap shown during the drag.
    source.insert_row(to, payload.get());
    source.row_moved(payload.get());
    table.end_changes();
    // After the batch end, which realises the row at its new place and places the others at once.
    table_row* landed = table.row_control(to);
    if (!landed)
        return;
    const rect place = landed->bounds();
    const double now = animation_time();
    // The row goes back to where it was let go and slides from there; otherwise it would jump to
    // its final place first.
    landed->set_bounds({place.x0, dropped_y, place.x1, dropped_y + (place.y1 - place.y0)});
    auto slide = std::make_unique<position_animation>(*landed, 1);
    slide->add_key(now, dropped_y);
    slide->add_key(now + drop_slide_seconds, place.y0);
    landed->add_animation(std::move(slide));
}
