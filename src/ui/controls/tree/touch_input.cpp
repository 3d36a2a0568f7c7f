// Touch events to gestures, and gestures to synthetic mouse and wheel events.
#include "ui/controls/tree/touch_input.h"

#include <algorithm>
#include <utility>

#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/state/platform_state.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

namespace {

// A fling advances once a frame.
constexpr int fling_poll_ms = 16;

// Seconds as the recogniser takes them: 1500 ms gives 1.5.
double touch_now_seconds() {
    return static_cast<double>(px_now_ms()) / 1000.0;
}

// The same builder serves press and release, told apart by a click count of 1 or 0. Callers here
// pass a null window, which the send step of replay_gesture fills in.
px_event_t touch_button_event(px_window_t* native, vec2 position, int32_t button, bool press) {
    px_event_t e(px_event_mouse_button, native);
    e.button.position = position;
    e.button.contact_size = touch_contact_size;
    e.button.button = button;
    e.button.click_count = press ? 1 : 0;
    e.button.modifiers = button == px_button_right ? px_mod_right_button : px_mod_left_button;
    return e;
}

vec2 touch_pixel_centre(vec2 p) {
    return {p.x + 0.5, p.y + 0.5};
}

// Sends one gesture's events; stops early when the window went away meanwhile.
void replay_gesture(control& owner, const gesture& g) {
    // Window, native window and handler are looked up again for every event, since handling a
    // press can close the window and a pointer kept from before would then dangle. The event is
    // taken by value so that its window can be set.
    const auto send = [&owner](px_event_t event) {
        ::window* w = owner.window();
        px_window_t* native = w ? w->native_window() : nullptr;
        px_window_event_handler* handler = native ? px_event_handler(native) : nullptr;
        if (!handler)
            return false;
        event.window = native;
        handler->handle_event(&event);
        return true;
    };
    switch (g.kind) {
    case gesture_kind::tap:
    case gesture_kind::long_press: {
        const int32_t button = g.kind == gesture_kind::tap ? px_button_left : px_button_right;
        const vec2 at = touch_pixel_centre(g.position);
        // The release follows only when the press found a handler.
        if (send(touch_button_event(nullptr, at, button, true)))
            send(touch_button_event(nullptr, at, button, false));
        break;
    }
    case gesture_kind::drag: {
        const vec2 at = touch_pixel_centre(g.position);
        // A gesture flagged with both begin and end gives a press and a release at one position; a
        // move is sent only when neither flag is set.
        if (g.flags & gesture_begin)
            send(touch_button_event(nullptr, at, px_button_left, true));
        if (g.flags & gesture_end)
            send(touch_button_event(nullptr, at, px_button_left, false));
        if (!(g.flags & (gesture_begin | gesture_end))) {
            px_event_t move(px_event_mouse_move, nullptr);
            move.move.position = g.position;
            move.move.modifiers = px_mod_left_button;
            send(move);
        }
        break;
    }
    case gesture_kind::pan: {
        px_event_t scroll(px_event_scroll, nullptr);
        // The scroll is placed where the pan started, so it keeps going to that spot while the
        // finger travels. A finger moving down by 10 gives dip_y -10.
        scroll.scroll.position = g.start_position;
        scroll.scroll.dip_x = -g.delta.x;
        scroll.scroll.dip_y = -g.delta.y;
        send(scroll);
        break;
    }
    }
}

} // namespace

bool handle_touch_event(const px_event_t& event, SP<control> owner, gesture_recognizer& recogniser) {
    if (event.kind != px_event_touch)
        return false;
    // At most eight contacts are read, whatever count the event carries.
    const uint32_t count = std::min<uint32_t>(event.touch.count, 8);
    for (uint32_t i = 0; i < count; ++i) {
        const px_touch_contact_t& contact = event.touch.contacts[i];
        if (!(contact.flags & px_contact_primary))
            continue;
        // Has to come before the sample is added, or a touch whose lift never arrived would run on
        // into this one.
        if (contact.flags & px_contact_new)
            recogniser.forget_unfinished_touch();
        gesture_output output = contact.flags & px_contact_lifted
                                    ? recogniser.release()
                                    : recogniser.add_sample(contact.position, touch_now_seconds());
        handle_gesture_output(owner, recogniser, std::move(output));
    }
    return true;
}

// Taking the owner by value keeps the control alive while its gestures are replayed, even if a
// handler drops other references to it. A null owner discards the output.
void handle_gesture_output(SP<control> owner, gesture_recognizer& recogniser, gesture_output output) {
    if (!owner)
        return;
    for (const gesture& g : output.gestures)
        replay_gesture(*owner, g);
    if (!output.poll_again)
        return;
    // Each poll comes back through this function, which sets the next timeout only while the
    // recogniser asks for it, so the chain ends by itself when the fling does.
    px_set_timeout(
        [owner, r = &recogniser] {
            // The recogniser belongs to the owner, which this reference keeps alive.
            handle_gesture_output(owner, *r, r->poll(touch_now_seconds()));
        },
        fling_poll_ms);
}
