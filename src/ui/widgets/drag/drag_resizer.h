// Resizing a pane by dragging one of its edges: size limits, a default size the edge sticks to,
// double click to reset, and resize cursors that show which ways the edge can still go.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/px_event.h"
#include "ui/controls/tree/drag_handler.h"

class control;
struct resize_handle;

// Edges: 0 left, 1 right, 2 top, 3 bottom.
// Main thread. Lives from the press on a handle until the release or Escape; the callbacks refer to
// the container that made it.
class drag_resizer : public drag_handler {
public:
    struct limits {
        double min_size = 0;
        double max_size = 0;
        // 0: no default size to stick to.
        double snap_size = 0;
    };
    // direction: +1 when the size grows with the pointer coordinate, -1 when it shrinks.
    drag_resizer(std::function<double()> get_size, std::function<void(double)> set_size, control* parent,
                 bool horizontal, limits sizes, double direction, const px_mouse_button_event_t& press);

    drag_answer pointer_event(const px_event_t& event) override;
    int cursor() override { return cursor_; }

private:
    std::function<double()> get_size_;
    std::function<void(double)> set_size_;
    SP<control> parent_;
    bool horizontal_;
    limits sizes_;
    double direction_;
    double start_size_;
    vec2 start_point_;
    int32_t cursor_;
    bool finished_ = false;
};

// The resizer for a press on `edge_control`'s handle: the limit is its parent's extent less 50, the
// default size is snapped to when it lies strictly between the limits; a double click sets the
// default size (or the minimum) at once.
SP<drag_resizer> make_drag_resizer(control& edge_control, std::function<double()> get_size,
                                   std::function<void(double)> set_size, double min_size, double default_size,
                                   int32_t edge, const px_mouse_button_event_t& press);

// Appends a handle 2 × ui_scaled(3) wide over `pane`'s edge, owned by its parent, whose cursor
// shows which ways the size may still go. A size below the minimum and above the limit gets none.
void add_resize_handle(control& pane, double size, double min_size, int32_t edge, int32_t index,
                       std::vector<resize_handle>& list);
