// The selection clipboard from the control's side: the window's copy and paste requests, and the
// paste at the pointer that a middle click is bound to.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/clipboard/text_copy.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_control_paste.h"
#include "ui/controls/tree/focus.h"

// Copies to and pastes from the platform's selection clipboard. paste_primary passes -1 as its
// position, while paste_selection_clipboard turns a window point into a text position and finishes
// in a callback that moves the caret and focus.
void skyline_text_control::copy_to_primary() {
    copy_selection_to_clipboard(view_.get(), px_clipboard_t::selection);
}

void skyline_text_control::paste_primary() {
    paste_clipboard(this, -1, px_clipboard_t::selection, false, is_multi_line(), [](int64_t) {});
}

void skyline_text_control::paste_selection_clipboard(vec2 point) {
    const rect bounds = bounds_in_window();
    const vec2 origin = text_origin();
    const vec2 text_start{bounds.x0 + origin.x, bounds.y0 + origin.y};
    // Points left of the text, such as the gutter, paste nothing.
    if (point.x < text_start.x)
        return;
    const int64_t position = view_->window_to_text({point.x - text_start.x, point.y - text_start.y});
    SP<skyline_text_control> self(this);
    paste_clipboard(
        this, position, px_clipboard_t::selection, false, is_multi_line(), [self, position](int64_t count) {
            TextBufferView& view = self->view();
            // Puts one caret after the pasted text: position 10 and count 5 give 15. With a count
            // of 0 the selection stays, but focus still moves.
            if (count != 0)
                replace_selection(view,
                                  region_set_from_region(make_region(position + count, position + count)));
            if (self->is_focusable() && self->window())
                focus(*self);
        });
}
