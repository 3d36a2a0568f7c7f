// Routing of ordinary input by event kind.
#include "ui/window/impl/window_basic_aspect.h"

#include <algorithm>

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "platform/px_event.h"
#include "platform/px_window.h"
#include "platform/window/command_string.h"
#include "platform/window/log_flags.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/controls/tree/focus.h"
#include "ui/window/impl/focus_command.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

namespace {

bool holds(const control_list& list, const control* c) {
    return std::any_of(list.begin(), list.end(), [c](const SP<control>& held) { return held.get() == c; });
}

bool send(control& c, message_kind kind, control_message& message) {
    return c.dispatch_message(kind, message);
}

// The message only points at the caller's event, so it is good for the length of this dispatch.
bool send_event(control& c, const px_event_t& event) {
    control_message message;
    message.event = &event;
    return send(c, message_kind::event, message);
}

// True when the dispatch names a control that took the event; the message is shared by the
// controls it visits.
bool to_controls_at(const px_event_t& event, control& root, vec2 point) {
    control_message message;
    message.event = &event;
    return dispatch_pointer_message(message_kind::event, message, root, point) != nullptr;
}

bool along_focus_chain(const px_event_t& event, control& root) {
    control_message message;
    message.event = &event;
    return dispatch_focus_message(message_kind::event, message, root) != nullptr;
}

// A list of references taken before anything is sent, so a control that moves the focus or leaves
// the tree while it answers does not disturb the walk.
control_list focus_chain_of(control& root) {
    control_list chain;
    root.append_self_and_focus_chain(chain);
    return chain;
}

// Both bits have to be set on one contact: a second finger lifting, or the primary one still down,
// does not count as the lift.
constexpr uint8_t primary_lifted = px_contact_primary | px_contact_lifted;

} // namespace

// Runs for consumed and unconsumed events alike, so the position stays current while an earlier
// aspect takes the moves.
void window_basic_aspect::record_pointer(const px_event_t& event) {
    if (event.kind == px_event_mouse_move)
        pointer_position_ = event.move.position;
    else if (event.kind == px_event_mouse_leave)
        pointer_position_ = {-1, -1};
}

void window_basic_aspect::notify_event(px_event_t* event) {
    record_pointer(*event);
    // An earlier aspect took the touch (a drag it started): its lift still ends the capture.
    if (event->kind == px_event_touch)
        release_touch_capture_on_lift(*event);
}

// The root is held for the whole event, since a control may replace it while answering. Without a
// native window or a root nothing is recorded or routed.
bool window_basic_aspect::handle_event(px_event_t* event) {
    const SP<control> root = window_.get_root_control();
    if (!window_.native_window() || !root)
        return false;
    record_pointer(*event);
    switch (event->kind) {
    case px_event_key:
    case px_event_char:
        return key_or_character(*event, *root);
    case px_event_mouse_button:
        return to_controls_at(*event, *root, event->button.position);
    case px_event_scroll:
        // All scrolling, scroll bars' included, comes as scroll events: X sends no scroll-bar
        // messages, so the window keeps no hidden scroll-bar children.
        return to_controls_at(*event, *root, event->scroll.position);
    case px_event_file_drop:
        return to_controls_at(*event, *root, event->drop.position);
    case px_event_mouse_move:
        track_hover(*event, *root);
        return true;
    case px_event_mouse_leave:
        pointer_left();
        return true;
    case px_event_touch:
        return touch(*event, *root);
    case px_event_resized: {
        // The size is asked of the window now, so the root gets the current client area whatever
        // the event carried.
        const vec2 size = px_get_client_size(window_.native_window());
        root->set_bounds({0, 0, size.x, size.y});
        return true;
    }
    case px_event_scale_changed:
        root->scale_changed();
        return true;
    case px_event_command:
        return run_command_text(*event, *root);
    case px_event_focus_gained:
        focus_gained(*root);
        return true;
    case px_event_focus_lost:
        focus_lost(*root);
        return true;
    default:
        if (event->kind >= px_event_first_window_notice && event->kind <= px_event_last_window_notice)
            return along_focus_chain(*event, *root);
        return false;
    }
}

// Previews see every key and character first. Of what they leave, only a key release is dispatched
// here; the false for the rest lets the event travel on.
bool window_basic_aspect::key_or_character(const px_event_t& event, control& root) {
    control_message message;
    message.event = &event;
    if (preview_focus_chain(message_kind::event, message, root))
        return true;
    // Presses and characters no preview took are the key bindings' to match.
    if (event.kind == px_event_key && !event.key.down)
        return dispatch_focus_chain(message_kind::event, message, root) != nullptr;
    return false;
}

// Compares the new chain with the stored one by identity. Going from root, A, B to root, C: B and
// then A get the move and an exit, root gets just the move, and C gets an enter and then the move.
void window_basic_aspect::track_hover(const px_event_t& event, control& root) {
    control_list chain;
    hover_path(root, event.move.position, chain);
    // Deepest first: the controls the pointer left hear the move, then that it left.
    for (size_t i = under_pointer_.size(); i-- > 0;) {
        control& c = *under_pointer_[i];
        if (holds(chain, &c))
            continue;
        send_event(c, event);
        control_message exit;
        send(c, message_kind::mouse_exit, exit);
    }
    // Every control under the pointer gets the move, whatever the others answer.
    for (const SP<control>& c : chain) {
        if (!holds(under_pointer_, c.get())) {
            control_message enter;
            send(*c, message_kind::mouse_enter, enter);
        }
        send_event(*c, event);
    }
    // Stored last, because both loops above compare against the chain of the previous move.
    under_pointer_ = std::move(chain);
}

// The stored chain is emptied before the first exit goes out, so a control asking during its exit
// finds nothing under the pointer. Exits run from the root down here, the reverse of track_hover.
void window_basic_aspect::pointer_left() {
    const control_list left = std::move(under_pointer_);
    under_pointer_.clear();
    for (const SP<control>& c : left) {
        control_message exit;
        send(*c, message_kind::mouse_exit, exit);
    }
}

// The control that takes a touch event captures the touch: later events go straight to it,
// wherever the finger moves, and its answer decides whether they are consumed. While no control
// has taken one, each event with contacts tries again.
bool window_basic_aspect::touch(const px_event_t& event, control& root) {
    bool taken = false;
    if (touch_capture_) {
        taken = send_event(*touch_capture_, event);
    } else if (event.touch.count > 0) {
        control_message message;
        message.event = &event;
        // Where the finger went down, not where it is now, picks the control, so a finger already
        // sliding still reaches what it touched.
        const vec2 start = event.touch.contacts[0].start_position;
        if (control* c = dispatch_pointer_message(message_kind::event, message, root, start)) {
            touch_capture_ = c;
            taken = true;
        }
    }
    // Checked after the sending, so the capturing control still receives the lift itself.
    release_touch_capture_on_lift(event);
    return taken;
}

void window_basic_aspect::release_touch_capture_on_lift(const px_event_t& event) {
    // At most eight contacts are read, whatever count the event gives.
    const uint32_t count = std::min<uint32_t>(event.touch.count, 8);
    for (uint32_t i = 0; i < count; ++i) {
        if ((event.touch.contacts[i].flags & primary_lifted) == primary_lifted)
            touch_capture_ = nullptr;
    }
}

bool window_basic_aspect::run_command_text(const px_event_t& event, control& root) {
    const char* text = event.command.command ? event.command.command : "";
    if (log_commands)
        log_stream() << "command: " << text;
    std::string name;
    value args;
    // Text that does not split into a name and arguments runs nothing and leaves the event
    // unconsumed.
    if (!split_command_string_or_log(substring(text), name, args))
        return false;
    return run_command_on_focus_chain(root, substring(name), args);
}

void window_basic_aspect::focus_gained(control& root) {
    // The back of the list is where window_at_screen_point starts looking, so this makes the
    // window first choice for drags that cross windows.
    move_window_to_end(&window_);
    // The leading :: on the call below picks the free function; without it the name would find
    // this member and recurse.
    for (const SP<control>& c : focus_chain_of(root))
        ::focus_gained(*c);
}

void window_basic_aspect::focus_lost(control& root) {
    for (const SP<control>& c : focus_chain_of(root))
        ::focus_lost(*c);
}

// No exit messages are sent. The pointer position stays, so a later refresh can find the new
// controls under a resting pointer.
void window_basic_aspect::forget_controls() {
    under_pointer_.clear();
    touch_capture_ = nullptr;
}

// Only sets a flag, as the layout may not be finished yet. Nothing is noted during a drag.
void window_basic_aspect::note_moved_content(const rect& a, const rect& b) {
    if (window_.is_dragging())
        return;
    // Half-open: a rectangle from 10 to 20 holds 10 but not 20, so neighbours sharing an edge
    // never both hold the pointer.
    const auto inside = [this](const rect& r) {
        return pointer_position_.x >= r.x0 && pointer_position_.x < r.x1 && pointer_position_.y >= r.y0 &&
               pointer_position_.y < r.y1;
    };
    if (inside(a) || inside(b))
        hover_refresh_pending_ = true;
}

// With the pointer off the window a pending request is dropped, not kept for its return: the first
// real move then does the same work.
void window_basic_aspect::refresh_hover() {
    if (pointer_position_.x == -1 && pointer_position_.y == -1) {
        hover_refresh_pending_ = false;
        return;
    }
    if (!hover_refresh_pending_)
        return;
    // A made-up move at the old position takes the path of a real one, so the other aspects see it
    // and track_hover sends the enters and exits.
    px_event_t move(px_event_mouse_move, window_.native_window());
    move.move.position = pointer_position_;
    window_.handle_event(&move);
    // Cleared after the move, so a request raised while it is handled ends here too and the
    // refresh does not feed itself.
    hover_refresh_pending_ = false;
}
