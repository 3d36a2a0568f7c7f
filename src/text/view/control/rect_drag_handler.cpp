// Column selection: one region per row between the press and the pointer.
#include "text/view/control/rect_drag_handler.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_drag_handler.h"

#include <algorithm>
#include <utility>
#include <vector>

// last_viewport_ reads the member view_, as the parameter has been moved from by then. This relies
// on view_ being declared before last_viewport_.
rect_drag_handler::rect_drag_handler(skyline_text_control& control, int32_t button, SP<TextBufferView> view,
                                     vec2 press_layout, region_set base, bool subtractive, vec2 point)
    : control_(&control), button_(button), view_(std::move(view)), press_layout_(press_layout),
      base_(std::move(base)), subtractive_(subtractive), last_point_(point),
      last_viewport_(view_->displayed_position) {}

rect_drag_handler::~rect_drag_handler() {
    // Closes the edit the press opened: the whole column drag is one step.
    view_->buffer().end_edit();
}

// A move outside the visible bounds only records the point; tick then extends the selection from
// it.
drag_answer rect_drag_handler::pointer_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move) {
        last_point_ = event.move.position;
        if (inside_visible_bounds(*control_, last_point_))
            update_column_selection(last_point_);
    }
    return selection_drag_answer(event, button_);
}

int rect_drag_handler::cursor() {
    return control_->text_cursor_kind();
}

// A pointer at rest still needs an update when it is outside the bounds or the view has scrolled,
// because the same window point then lies over other text.
void rect_drag_handler::tick(double) {
    if (inside_visible_bounds(*control_, last_point_) && view_->displayed_position == last_viewport_)
        return;
    update_column_selection(last_point_);
}

// Each update starts again from base_, so rows the pointer has retreated from drop out of the
// selection.
void rect_drag_handler::update_column_selection(vec2 point) {
    region_set sel = base_;
    const vec2 origin = control_->window_text_origin();
    const double zoom = view_->zoom;
    const vec2 c{(point.x - origin.x) * zoom, (point.y - origin.y) * zoom};
    const vec2 p = press_layout_;
    const double line_height = view_->line_height();
    // A step of zero would never leave the row loop.
    if (line_height <= 0)
        return;
    const double step = c.y > p.y ? line_height : -line_height;
    std::vector<text_region> rows;
    // Rows are sampled one line height apart from the press: from y 10 to 45 with height 20 they
    // lie at 10 and 30. When both heights are equal the step is negative and the press row is
    // still taken once.
    for (double y = p.y; step > 0 ? y <= c.y : y >= c.y; y += step) {
        const int64_t left = view_->layout_to_text({std::min(p.x, c.x), y});
        const int64_t right = view_->layout_to_text({std::max(p.x, c.x), y});
        // The first end stays on the press side and the second on the pointer side, so a leftward
        // drag gives reversed regions.
        rows.push_back(p.x <= c.x ? text_region{left, right, -1} : text_region{right, left, -1});
    }
    // Rows too short to reach the columns add nothing, unless every row is (a zero-width drag).
    if (std::any_of(rows.begin(), rows.end(), [](const text_region& r) { return !region_empty(r); }))
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [](const text_region& r) { return region_empty(r); }),
            rows.end());
    for (const text_region& r : rows) {
        if (subtractive_)
            region_set_subtract(sel, r, true, false);
        else
            region_set_add(sel, r);
    }
    // An unchanged selection neither scrolls the view nor notifies observers.
    if (region_set_equal(sel, view_->selection()->regions()))
        return;
    region_set_elements(view_->selection()->regions()) = sel.regions;
    show_position(*view_, view_->layout_to_text(c), 8);
    view_->buffer().notify_selection(view_.get());
    // Taken after show_position, so a scroll already made there does not count as a change in
    // tick.
    last_viewport_ = view_->displayed_position;
}
