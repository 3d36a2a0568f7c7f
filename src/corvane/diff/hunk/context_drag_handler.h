// Dragging an edge of a hunk's text shows more or fewer unchanged lines there: one line per line
// height the pointer moved, never fewer than three, with the view scrolled along at the top edge so
// that the lines already shown keep their place.
#pragma once

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/drag_handler.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <cstdint>
#include <functional>

// Called with the change in context lines at an edge (positive shows more).
using context_lines_callback = std::function<void(int32_t delta)>;

// The vertical resize cursor.
inline constexpr int vertical_resize_cursor = 96;

class context_drag_handler : public drag_handler {
public:
    // scroll: the source scrolled along at the top edge, or none.
    context_drag_handler(context_lines_callback callback, int32_t start_count, double line_height,
                         bool top_edge, vec2 press, scroll_data_source* scroll, bool no_compensation);

    // Moves pass on the change since the last one; a release or Escape ends the drag.
    drag_answer pointer_event(const px_event_t& event) override;
    int cursor() override { return vertical_resize_cursor; }

    int32_t applied() const { return applied_; }

private:
    context_lines_callback callback_;
    int32_t start_count_;
    double line_height_;
    bool top_edge_;
    vec2 press_;
    scroll_data_source* scroll_;
    // The source's control, kept alive while the drag runs.
    SP<control> scroll_control_;
    bool no_compensation_;
    int32_t applied_ = 0;
};

// A double click on an edge has already acted; the drag it starts ends with the next event.
class context_double_click_drag_handler : public drag_handler {
public:
    drag_answer pointer_event(const px_event_t&) override { return drag_answer::finished; }
    int cursor() override { return vertical_resize_cursor; }
};
