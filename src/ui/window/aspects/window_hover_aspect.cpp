/*
 * Real pointer moves restart one timer, and keys, buttons, scrolling, leaving, resizing or losing
 * focus cancel it. When it runs out, hover sends a mouse_hover message to the controls at the last
 * recorded position.
 */
#include "ui/window/aspects/window_hover_aspect.h"

#include "platform/px_event.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/window_impl.h"

namespace {

constexpr int32_t hover_delay_ms = 400;

} // namespace

window_hover_aspect::~window_hover_aspect() {
    // The pending closure captures this, so it must not fire after the aspect is gone.
    timers_->cancel_timeout(hover_timer_);
}

bool window_hover_aspect::handle_event(px_event_t* event) {
    notify_event(event);
    return false;
}

void window_hover_aspect::notify_event(px_event_t* event) {
    if (!window_.get_root_control())
        return;
    switch (event->kind) {
    case px_event_mouse_move: {
        const vec2 movement = event->move.movement;
        // A synthetic move (content moved under a resting pointer) does not restart the delay.
        if ((movement.x == 0 && movement.y == 0) || window_.is_dragging())
            return;
        // Kept for hover, which runs from the timer and has no event to read a position from.
        hover_position_ = event->move.position;
        timers_->cancel_timeout(hover_timer_);
        hover_timer_ = timers_->set_cancellable_timeout([this] { hover(); }, hover_delay_ms);
        return;
    }
    case px_event_key:
    case px_event_char:
    case px_event_mouse_button:
    case px_event_mouse_leave:
    case px_event_scroll:
    case px_event_resized:
    case px_event_focus_lost:
        timers_->cancel_timeout(hover_timer_);
        return;
    default:
        return;
    }
}

void window_hover_aspect::hover() {
    hover_timer_ = nullptr;
    // Looked up again, as the root may have been removed during the delay.
    control* root = window_.get_root_control();
    if (!root)
        return;
    control_message message;
    message.position = hover_position_;
    dispatch_pointer_message(message_kind::mouse_hover, message, *root, hover_position_);
}
