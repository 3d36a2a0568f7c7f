// Internal drags: starting them from presses in drag rectangles, feeding the active handler, and the
// cursor rectangles the window shows.
#include "ui/window/impl/window_drag_enabler.h"

#include <algorithm>

#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/state/platform_state.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/touch_input.h"
#include "ui/window/impl/multi_drag_handler.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_pointer_automata_aspect.h"

namespace {

// Left and top inclusive, right and bottom exclusive, after widening every side by half.
bool contains_widened(const rect& r, vec2 p, double half) {
    // With bounds from 100 to 104 and a half of 10, x is taken from 90 up to but not including
    // 114.
    return p.x >= r.x0 - half && p.x < r.x1 + half && p.y >= r.y0 - half && p.y < r.y1 + half;
}

// A wheel step reaches the handler as a move to where the pointer is.
px_event_t move_for_scroll(const px_event_t& scroll) {
    px_event_t move(px_event_mouse_move, scroll.window);
    move.move.position = scroll.scroll.position;
    move.move.modifiers = scroll.scroll.modifiers;
    return move;
}

// Relies on the order of the event kinds: one added between these two would go to the handlers as
// well.
bool handler_sees(int32_t kind) {
    return kind >= px_event_key && kind <= px_event_mouse_leave;
}

bool finished(drag_answer answer) {
    return answer == drag_answer::finished || answer == drag_answer::finished_pass_on;
}

} // namespace

window_drag_enabler::window_drag_enabler(window_impl& w) : window_(w) {}

// Defined here, where drag_handler is a complete type for releasing active_.
window_drag_enabler::~window_drag_enabler() = default;

// --- Starting and ending ---

void window_drag_enabler::begin_drag(drag_handler* handler) {
    if (!handler)
        return;
    if (active_) {
        // The capture and the animation clock of the running drag carry over. When the swap
        // happens inside the old handler's pointer_event, to_active_handler shows the new cursor
        // afterwards.
        active_ = handler;
        return;
    }
    active_ = handler;
    show_handler_cursor(*handler);
    px_set_capture(window_.native_window());
    window_.setup_animation();
}

void window_drag_enabler::end_drag() {
    if (!active_)
        return;
    // Cleared before the capture is released, so a capture-lost event caused by the release finds
    // no drag to end, and a second call returns at once.
    active_ = nullptr;
    px_release_capture();
    // The drag may have moved what the rectangles belong to; they are renewed before the window's
    // own cursor updates resume.
    collect_drag_rects();
    rects_dirty_ = false;
    px_resume_cursor_updates(window_.native_window());
}

// Runs at the start and after each unfinished event, as the handler's cursor can change along the
// way. The suspension keeps the cursor rectangles from overriding it until end_drag.
void window_drag_enabler::show_handler_cursor(drag_handler& handler) {
    px_suspend_cursor_updates(window_.native_window());
    px_set_cursor(handler.cursor());
}

void window_drag_enabler::set_drag_root(control* root) {
    drag_root_ = root;
    rects_dirty_ = true;
}

// Without a root the empty list is still handed to the window, so that no cursor rectangle of an
// earlier tree stays behind.
void window_drag_enabler::collect_drag_rects() {
    rects_.clear();
    const SP<control> root = drag_root_ ? drag_root_ : SP<control>(window_.get_root_control());
    if (root) {
        const rect in_window = root->bounds_in_window();
        root->collect_resize_handles({in_window.x0, in_window.y0}, in_window, rects_);
    }
    std::vector<px_cursor_rect> cursor_rects;
    cursor_rects.reserve(rects_.size());
    for (const resize_handle& r : rects_)
        cursor_rects.push_back({r.bounds, r.cursor});
    px_set_cursor_rects(window_.native_window(), std::move(cursor_rects));
}

// --- Events ---

bool window_drag_enabler::handle_event(px_event_t* event) {
    if (!window_.native_window())
        return false;
    if (active_) {
        // An empty answer means the handler does not see this kind or passed it on; the event is
        // then treated as if no drag ran.
        if (const std::optional<bool> consumed = to_active_handler(*event))
            return *consumed;
    }
    return without_drag(*event);
}

void window_drag_enabler::notify_event(px_event_t* event) {
    if (event->kind == px_event_mouse_move && rects_dirty_) {
        collect_drag_rects();
        rects_dirty_ = false;
    }
}

std::optional<bool> window_drag_enabler::to_active_handler(px_event_t& event) {
    // Held: the handler may end the drag while it answers.
    const SP<drag_handler> handler = active_;
    // The handler is let go without a pointer_event call, so one with work to undo has to notice
    // its release in another way.
    if (event.kind == px_event_capture_lost) {
        end_drag();
        return true;
    }
    const bool scroll = event.kind == px_event_scroll;
    if (!scroll && !handler_sees(event.kind))
        return std::nullopt;
    px_event_t move;
    if (scroll)
        move = move_for_scroll(event);
    const drag_answer answer = handler->pointer_event(scroll ? move : event);
    if (!finished(answer)) {
        // The handler may have ended the drag itself, or handed it to another.
        if (active_)
            show_handler_cursor(*active_);
        // Scrolling goes on during a drag.
        return scroll ? std::nullopt : std::optional<bool>(true);
    }
    // A handler may start another drag and then answer finished; the comparison leaves that new
    // drag running.
    if (active_ == handler)
        end_drag();
    // The scroll itself reaches the wheel bindings in its place in the chain.
    if (scroll)
        return std::nullopt;
    // A release that ends a drag can still run a pointer binding.
    if (window_pointer_automata_aspect* pointer = window_.pointer_aspect())
        pointer->handle_event_ahead(&event);
    // finished_pass_on gets past this, so the event that ended the drag can go on to without_drag
    // and the later aspects.
    if (answer == drag_answer::finished)
        return true;
    return std::nullopt;
}

bool window_drag_enabler::without_drag(px_event_t& event) {
    // A drag can still be running here, when to_active_handler let the event through.
    const bool was_dragging = active_ != nullptr;
    if (!window_.get_root_control())
        return false;
    // Nearly any event may change the layout, so the rectangles are only marked stale here and
    // collected once at the next move, not after each event.
    if (event.kind != px_event_mouse_move && event.kind != px_event_mouse_leave)
        rects_dirty_ = true;
    switch (event.kind) {
    case px_event_mouse_move:
        notify_event(&event);
        return false;
    case px_event_mouse_button:
        // A click count of 0 is a release, which starts nothing.
        if (event.button.button != px_button_left || event.button.click_count == 0)
            return false;
        return start_drag_at(event.button);
    case px_event_touch:
        return touch_to_drag(event, was_dragging);
    default:
        return false;
    }
}

// Turns the primary finger's drag gestures into left-button events and feeds them back through
// handle_event: the begin reaches start_drag_at, and the moves and the end reach the handler it
// started.
bool window_drag_enabler::touch_to_drag(const px_event_t& event, bool was_dragging) {
    if (!recogniser_)
        recogniser_ = std::make_unique<gesture_recognizer>(false, false, true, true);
    bool consumed = was_dragging;
    const uint32_t count = std::min<uint32_t>(event.touch.count, 8);
    for (uint32_t i = 0; i < count; ++i) {
        const px_touch_contact_t& contact = event.touch.contacts[i];
        if (!(contact.flags & px_contact_primary))
            continue;
        // The recogniser takes seconds: 1500 ms goes in as 1.5. A lift adds no sample, it only
        // closes the gesture.
        const gesture_output output =
            contact.flags & px_contact_lifted
                ? recogniser_->release()
                : recogniser_->add_sample(contact.position, static_cast<double>(px_now_ms()) / 1000.0);
        for (const gesture& g : output.gestures) {
            if (g.kind != gesture_kind::drag)
                continue;
            const vec2 at{g.position.x + 0.5, g.position.y + 0.5};
            if (g.flags & (gesture_begin | gesture_end)) {
                px_event_t button(px_event_mouse_button, event.window);
                button.button.position = at;
                button.button.contact_size = touch_contact_size;
                button.button.button = px_button_left;
                // 1 makes the event a press, 0 a release.
                button.button.click_count = g.flags & gesture_begin ? 1 : 0;
                button.button.modifiers = px_mod_left_button;
                // No pointer move came before a touch: the rectangles may be those of an older layout.
                if ((g.flags & gesture_begin) && !active_ && rects_dirty_) {
                    collect_drag_rects();
                    rects_dirty_ = false;
                }
                // Only the begin counts here. The touch that ends a drag is consumed already,
                // because was_dragging was true when it came in.
                if (handle_event(&button) && (g.flags & gesture_begin))
                    consumed = true;
            } else {
                px_event_t move(px_event_mouse_move, event.window);
                move.move.position = g.position;
                move.move.modifiers = px_mod_left_button;
                handle_event(&move);
            }
        }
    }
    return consumed;
}

// Asks the owner of every rectangle under the press for a handler and runs all those it gets as
// one drag. A contact 20 wide reaches 10 past each edge, so a finger can hit a thin divider.
bool window_drag_enabler::start_drag_at(const px_mouse_button_event_t& press) {
    const double half = press.contact_size / 2;
    SP<multi_drag_handler> multi;
    // A copy: an owner asked for its handler may have the rectangles collected again.
    const std::vector<resize_handle> candidates = rects_;
    for (const resize_handle& r : candidates) {
        // The rectangles can be older than the tree: an owner that is gone or now sits in another
        // window is passed over.
        if (!r.owner || r.owner->window() != &window_ || !contains_widened(r.bounds, press.position, half))
            continue;
        SP<drag_handler> handler = r.owner->drag_tracking_rect(r.id, press);
        // An owner may decline the press; the other rectangles still get their chance.
        if (!handler)
            continue;
        if (!multi)
            multi = make_sp<multi_drag_handler>();
        multi->add(std::move(handler));
    }
    // Made only for a first handler, so a press that every owner declined starts no drag and stays
    // unconsumed.
    if (!multi)
        return false;
    // The local reference keeps the handler alive until active_ holds its own.
    begin_drag(multi.get());
    // The release after this press runs no click binding.
    if (window_pointer_automata_aspect* pointer = window_.pointer_aspect())
        pointer->forget_press();
    return true;
}
