// The tracker of a left press on a table row: a release without movement clicks the row; moving the
// pointer 3 pixels drags the row to another place, which the drop makes the data source move it to.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "ui/controls/tree/drag_handler.h"

class table_control;
class table_row;

// Main thread. Made by a row at an unhandled left press and handed to its window, which sends it
// the pointer, key and button events and the animation ticks until the press ends; released then.
class table_row_drag_handler : public drag_handler {
public:
    // The pointer must travel this far (Euclidean, in pixels) before the row moves.
    static constexpr double drag_threshold = 3;

    // press: window coordinates.
    table_row_drag_handler(table_control& table, int32_t row, table_row& row_control, vec2 press);

    drag_answer pointer_event(const px_event_t& event) override;
    // Keeps the dragged row under a resting pointer while the table scrolls along.
    void tick(double time) override;

protected:
    // A drag still running is cancelled: the row goes back.
    ~table_row_drag_handler() override;

private:
    bool dragging() const;
    // The pointer in the table's coordinates, which change as the table scrolls.
    vec2 in_table(vec2 window_point) const;
    void pointer_moved(vec2 position);
    void start_drag();
    void release(const px_mouse_button_event_t& event);
    void click(const px_mouse_button_event_t& event);
    void drop();

    SP<table_control> table_;
    int32_t row_;
    SP<table_row> row_control_;
    vec2 press_;
    vec2 current_;
    int32_t button_;
    // This handler took the row out of its slot.
    bool started_drag_ = false;
    // The source gave no payload, or the row left the view: this press drags nothing.
    bool drag_refused_ = false;
};
