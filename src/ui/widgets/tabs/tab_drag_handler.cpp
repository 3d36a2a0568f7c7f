// The press tracker of a tab.
#include "ui/widgets/tabs/tab_drag_handler.h"

#include "ui/widgets/tabs/tab_owner.h"

// A tracked press ends in one of two ways: the pointer travels far enough and the owner is asked
// to drag, or a left-button event with a zero click count or Escape finishes it with no request.
tab_drag_handler::tab_drag_handler(tab_owner& owner, int32_t index, vec2 press, vec2 offset)
    : owner_(owner), index_(index), press_(press), offset_(offset) {}

drag_answer tab_drag_handler::pointer_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_move: {
        const double dx = event.move.position.x - press_.x;
        const double dy = event.move.position.y - press_.y;
        // Squared distances avoid a square root: a move of (2, 2) gives 8 and keeps tracking,
        // while (3, 1) gives 10 and starts the drag.
        if (dx * dx + dy * dy <= 9)
            return drag_answer::handled;
        owner_.start_tab_drag(index_, press_, offset_);
        return drag_answer::finished;
    }
    case px_event_mouse_button:
        return event.button.button == px_button_left && event.button.click_count == 0
                   ? drag_answer::finished
                   : drag_answer::not_taken;
    case px_event_key:
        return event.key.down && event.key.key_code == px_key_escape ? drag_answer::finished
                                                                     : drag_answer::not_taken;
    default:
        return drag_answer::not_taken;
    }
}
