// The context drag: pointer moves turned into line counts.
#include "corvane/diff/hunk/context_drag_handler.h"

#include <algorithm>
#include <cmath>

context_drag_handler::context_drag_handler(context_lines_callback callback, int32_t start_count,
                                           double line_height, bool top_edge, vec2 press,
                                           scroll_data_source* scroll, bool no_compensation)
    : callback_(std::move(callback)), start_count_(start_count), line_height_(line_height),
      top_edge_(top_edge), press_(press), scroll_(scroll), scroll_control_(dynamic_cast<control*>(scroll)),
      no_compensation_(no_compensation) {}

// Moves, the release and Escape; any other event is left to the window.
drag_answer context_drag_handler::pointer_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move) {
        if (!(line_height_ > 0))
            return drag_answer::handled;
        const double dy = event.move.position.y - press_.y;
        // Halves away from zero.
        int32_t n = int32_t(std::round((top_edge_ ? -dy : dy) / line_height_));
        // At least three lines stay; an edge that shows fewer does not grow on its own.
        n = std::max(n, std::min(0, 3 - start_count_));
        if (n == applied_)
            return drag_answer::handled;
        const int32_t delta = n - applied_;
        applied_ = n;
        if (callback_)
            callback_(delta);
        if (top_edge_ && !no_compensation_ && scroll_) {
            const vec2 at = scroll_->scroll_offset(true);
            scroll_->scroll_to({at.x, at.y + double(delta) * line_height_}, false, true);
        }
        return drag_answer::handled;
    }
    if (event.kind == px_event_mouse_button)
        return event.button.click_count == 0 ? drag_answer::finished : drag_answer::handled;
    if (event.kind == px_event_key)
        return event.key.down && event.key.key_code == px_key_escape ? drag_answer::finished
                                                                     : drag_answer::handled;
    return drag_answer::not_taken;
}
