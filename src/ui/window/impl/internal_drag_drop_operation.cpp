// The internal drag: placing the floating image, finding and following targets across windows, and
// the endings the source hears.
#include "ui/window/impl/internal_drag_drop_operation.h"

#include <utility>

#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/drag/render_control_to_texture.h"
#include "ui/window/drag/simple_texture_control.h"
#include "ui/window/impl/window_at_screen_point.h"
#include "ui/window/impl/window_factory.h"
#include "ui/window/impl/window_impl.h"

namespace {

// How far the pointer may stray outside a target's control (or window) before the target loses it.
constexpr double target_margin = 20;

// The grown rectangle is half-open: with x0 = 0, x1 = 100 and m = 20, x counts as inside from -20
// up to, but not including, 120.
bool inside_grown(const rect& r, vec2 p, double m) {
    return r.x0 - m <= p.x && p.x < r.x1 + m && r.y0 - m <= p.y && p.y < r.y1 + m;
}

vec2 screen_origin(window& w) {
    return px_client_to_screen(w.native_window());
}

} // namespace

// Takes over the caller's texture reference, which the destructor releases. source_keeper_ keeps
// the source's object alive for as long as the raw source_ may be called. Without a factory or an
// image window the drag still runs, only with no floating image.
internal_drag_drop_operation::internal_drag_drop_operation(window& origin, window_factory* factory,
                                                           uint32_t texture,
                                                           internal_drag_drop_source& source,
                                                           SP<ref_counted> payload, vec2 pointer,
                                                           vec2 grab_offset)
    : origin_(origin), texture_(texture), source_(&source), source_keeper_(&source.drag_source_object()),
      payload_(std::move(payload)), grab_offset_(grab_offset), last_tick_(animation_time()) {
    if (!factory)
        return;
    int32_t width = 0;
    int32_t height = 0;
    px_texture_size(texture_, width, height);
    const SP<control> image(new simple_texture_control(texture_));
    image_window_ =
        factory->create_window(nullptr, width, height, "", px_window_popup | px_window_topmost, image.get());
    if (!image_window_)
        return;
    // Lets window_destroyed clear image_window_ if the image window goes away before the drag
    // ends.
    image_window_->set_handler(this);
    // The grabbed spot stays under the pointer: with the pointer at screen (500, 300) and a grab
    // offset of (30, 10), the image's corner goes to (470, 290).
    const vec2 at = screen_point(pointer);
    px_set_window_position(image_window_->native_window(), {at.x - grab_offset_.x, at.y - grab_offset_.y},
                           false);
}

// Ends a drag that is dropped without a release or Escape. The target goes first because drag_left
// still needs source_. After a normal ending both are already null and neither is called.
internal_drag_drop_operation::~internal_drag_drop_operation() {
    if (target_)
        std::exchange(target_, nullptr)->drag_left(source_);
    if (internal_drag_drop_source* source = take_source())
        source->drag_cancelled();
    if (image_window_) {
        // Cleared before closing, so the image window no longer reports to an object that is being
        // destroyed.
        image_window_->set_handler(nullptr);
        std::exchange(image_window_, nullptr)->close();
    }
    px_release_texture(texture_);
}

void internal_drag_drop_operation::window_destroyed(window& w) {
    if (&w == image_window_)
        image_window_ = nullptr;
}

// Gives the source out once and null from then on, so it hears a single ending: accepted, dropped
// outside or cancelled.
internal_drag_drop_source* internal_drag_drop_operation::take_source() {
    return std::exchange(source_, nullptr);
}

// Pointer positions are relative to the origin window even over another one; screen coordinates
// make them comparable across windows.
vec2 internal_drag_drop_operation::screen_point(vec2 pointer) const {
    const vec2 origin = px_client_to_screen(origin_.native_window());
    return {pointer.x + origin.x, pointer.y + origin.y};
}

// Null without a target, and also when the target's control is gone or has left its window.
window* internal_drag_drop_operation::target_window() const {
    control* c = target_ ? target_->target_control() : nullptr;
    return c ? c->window() : nullptr;
}

void internal_drag_drop_operation::show_image(bool shown) {
    if (!image_window_ || !image_window_->native_window() || shown == image_shown_)
        return;
    image_shown_ = shown;
    // Shown without activation, so the floating image does not take the focus.
    if (shown)
        px_show_window_no_activate(image_window_->native_window());
    else
        px_hide_window(image_window_->native_window());
}

// target_ is emptied before the call, so code reached from drag_left finds no target. The image
// returns because no target shows a preview any more.
void internal_drag_drop_operation::leave_target() {
    if (const SP<internal_drag_drop_target> left = std::exchange(target_, nullptr))
        left->drag_left(source_);
    show_image(true);
}

// --- Events ---

drag_answer internal_drag_drop_operation::pointer_event(const px_event_t& event) {
    // Held: an ending may make the window drop the drag while this runs.
    const SP<drag_handler> keep(this);
    switch (event.kind) {
    case px_event_mouse_move:
        return moved(event.move.position);
    case px_event_mouse_button:
        // A click count of 0 is the button going up; presses and other buttons are not taken.
        if (event.button.button != px_button_left || event.button.click_count != 0)
            return drag_answer::not_taken;
        return released(event.button.position);
    case px_event_key:
        if (!event.key.down || event.key.key_code != px_key_escape)
            return drag_answer::not_taken;
        return escaped();
    default:
        return drag_answer::not_taken;
    }
}

// Moves the image, then keeps the current target while the pointer is near its control; otherwise
// leaves it and looks for another within the same move.
drag_answer internal_drag_drop_operation::moved(vec2 pointer) {
    const vec2 d = screen_point(pointer);
    if (image_window_ && image_window_->native_window()) {
        px_set_window_position(image_window_->native_window(), {d.x - grab_offset_.x, d.y - grab_offset_.y},
                               false);
        if (!target_)
            show_image(true);
    }
    // The image window lies under the pointer, so the search has to skip it to reach the window
    // beneath.
    const px_window_t* skip = image_window_ ? image_window_->native_window() : nullptr;
    window* w = window_at_screen_point(d, skip);
    const double m = ui_scaled(target_margin);
    if (!w) {
        if (!target_)
            return drag_answer::handled;
        window* tw = target_window();
        // Just outside the target's window the target keeps the drag.
        if (tw && inside_grown(px_get_client_screen_rect(tw->native_window()), d, m))
            w = tw;
        if (!w) {
            leave_target();
            return drag_answer::handled;
        }
    }
    const vec2 o = screen_origin(*w);
    const vec2 p{d.x - o.x, d.y - o.y};
    if (target_) {
        control* tc = target_->target_control();
        // Being near the target's window is not enough: the point must also lie within the margin
        // of the control itself.
        if (tc && tc->window() == w && inside_grown(tc->bounds_in_window(), p, m)) {
            target_->drag_moved(p);
            return drag_answer::handled;
        }
        // This shows the image again; find_target hides it at once if a new target answers.
        leave_target();
    }
    find_target(*w, p);
    return drag_answer::handled;
}

void internal_drag_drop_operation::find_target(window& w, vec2 point) {
    control* root = w.get_root_control();
    if (!root)
        return;
    control_message message;
    message.position = point;
    message.drag.payload = payload_;
    message.offset = grab_offset_;
    dispatch_pointer_message(message_kind::drop_target, message, *root, point);
    // An empty result, or an object of another type, casts to null: there is no target and the
    // image stays visible.
    target_ = dynamic_cast<internal_drag_drop_target*>(message.drop_target_result.get());
    // The target shows its own preview.
    if (target_)
        show_image(false);
}

drag_answer internal_drag_drop_operation::released(vec2 pointer) {
    const vec2 d = screen_point(pointer);
    window* w = target_window();
    // A target whose control left its window cannot take the drop.
    if (target_ && !w)
        std::exchange(target_, nullptr)->drag_left(source_);
    // Taken before the calls below, so the destructor has no source left to cancel after this
    // ending.
    internal_drag_drop_source* source = take_source();
    if (target_) {
        const SP<internal_drag_drop_target> target = std::exchange(target_, nullptr);
        const vec2 o = screen_origin(*w);
        // The source hears of the acceptance before the target receives the payload.
        if (source)
            source->drag_accepted();
        target->dropped({d.x - o.x, d.y - o.y}, payload_.get());
    } else if (source) {
        // Over no window of ours, or over one where no target took the drag.
        source->drop_outside({d.x - grab_offset_.x, d.y - grab_offset_.y}, payload_.get());
    }
    return drag_answer::finished;
}

// Same order as in the destructor: the target is left while source_ is still set, then the source
// hears the cancel.
drag_answer internal_drag_drop_operation::escaped() {
    if (const SP<internal_drag_drop_target> left = std::exchange(target_, nullptr))
        left->drag_left(source_);
    if (internal_drag_drop_source* source = take_source())
        source->drag_cancelled();
    return drag_answer::finished;
}

void internal_drag_drop_operation::tick(double time) {
    // The first tick measures from the construction of the operation, later ones from the tick
    // before.
    const double elapsed = time - last_tick_;
    last_tick_ = time;
    if (target_)
        target_->advance(elapsed);
}

void start_internal_drag_drop(window& origin, control& image, window_factory* factory,
                              internal_drag_drop_source& source, SP<ref_counted> payload, vec2 pointer,
                              vec2 grab_offset) {
    // Drawn once, so later changes to the control do not show in the floating image.
    const uint32_t texture = render_control_to_texture(image);
    const SP<internal_drag_drop_operation> operation(new internal_drag_drop_operation(
        origin, factory, texture, source, std::move(payload), pointer, grab_offset));
    origin.begin_drag(operation.get());
    px_set_exclusive_capture(origin.native_window());
    // A made-up move at the starting point shows the image and can find a target right away,
    // before the pointer really moves.
    px_event_t move(px_event_mouse_move, origin.native_window());
    move.move.position = pointer;
    operation->pointer_event(move);
}
