// Wheel and touchpad input, and pointer motion over overlay bars.
#include "ui/controls/scroll/scroll_area_control.h"

// Scroll events end at handle_wheel, whose answer is returned as it is. A mouse move is shown to
// handle_pointer_move and then still reaches the base control's handler.
bool scroll_area_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_scroll)
        return handle_wheel(event);
    if (event.kind == px_event_mouse_move)
        handle_pointer_move(event);
    return control::handle_event(event);
}

bool scroll_area_control::handle_wheel(const px_event_t&) {
    return false;
}

void scroll_area_control::handle_pointer_move(const px_event_t&) {}

bool scroll_area_control::mouse_exit() {
    return false;
}
