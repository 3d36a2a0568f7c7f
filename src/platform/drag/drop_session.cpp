/*
 * Keeps the state of one incoming drag between calls: begin stores what the source offers,
 * position picks enter or over and records the handler's answer, and drop or leave ends it. The
 * target is held as a pointer plus a serial and looked up again on use, so a window that went away
 * counts as none. drop works from the point and effect that the last position left behind.
 */
#include "platform/drag/drop_session.h"

#include "platform/drag/drop_effects.h"
#include "platform/px_drag.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/window_record.h"

void drop_session::begin(std::vector<std::string> types, uint32_t source_effects) {
    leave();
    types_ = std::move(types);
    source_effects_ = source_effects;
}

px_window_t* drop_session::window() const {
    // The serial tells the window that was entered from a later one at the same address.
    return px_window_alive(window_) && window_->serial == serial_ ? window_ : nullptr;
}

uint32_t drop_session::position(px_window_t* window, vec2 point, uint32_t modifiers) {
    const bool enter = !window || window != this->window();
    if (enter) {
        // Over another of our windows: the first one sees the drag leave.
        if (px_window_t* old = this->window())
            old->handler->drag_leave();
        window_ = window;
        serial_ = window ? window->serial : 0;
    }
    // Cleared before the handler is asked, so a position over no window leaves nothing for drop to
    // act on.
    last_effect_ = 0;
    last_reported_ = 0;
    if (!this->window() || !window->handler)
        return px_drop_effect_none;
    point_ = point;
    const uint32_t allowed = incoming_allowed_effects(source_effects_, modifiers);
    px_drag_result result;
    if (enter)
        window->handler->drag_enter(result, point, types_, int(allowed));
    else
        window->handler->drag_over(result, point, types_, int(allowed));
    last_effect_ = uint32_t(result.effect);
    last_reported_ = reported_drop_effect(last_effect_ & allowed, modifiers);
    return last_reported_;
}

void drop_session::leave() {
    if (px_window_t* window = this->window())
        window->handler->drag_leave();
    reset();
}

uint32_t drop_session::drop(px_drag_drop_data* data, uint32_t modifiers) {
    px_window_t* window = this->window();
    // A drop where the window showed it would do nothing is a drag that left.
    if (!window || !last_reported_) {
        leave();
        return px_drop_effect_none;
    }
    const uint32_t allowed = incoming_allowed_effects(source_effects_, modifiers);
    // Copied out because reset clears the field before the answer is worked out.
    const uint32_t chosen = last_effect_;
    const int accepted = window->handler->drop(point_, data);
    reset();
    return accepted ? reported_drop_effect(chosen & allowed, modifiers) : px_drop_effect_none;
}

void drop_session::reset() {
    window_ = nullptr;
    serial_ = 0;
    last_effect_ = 0;
    last_reported_ = 0;
}
