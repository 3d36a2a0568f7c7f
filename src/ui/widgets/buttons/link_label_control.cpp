// The link label's press and cursor.
#include "ui/widgets/buttons/link_label_control.h"

#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"

bool link_label_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return label_control::handle_event(event);
    if (event.button.button != px_button_left)
        return false;
    // The handler keeps its own copy of on_click, so replacing the callback during a press affects
    // only later ones.
    if (event.button.click_count > 0 && window() && on_click) {
        const SP<drag_handler> handler(new button_press_drag_handler(*this, on_click));
        window()->begin_drag(handler.get());
    }
    return true;
}

bool link_label_control::cursor_at(vec2, int32_t& cursor) {
    // Given for any point; the press handler asks with (0, 0) while tracking, so the cursor stays
    // the same during a press.
    cursor = 3;
    return true;
}
