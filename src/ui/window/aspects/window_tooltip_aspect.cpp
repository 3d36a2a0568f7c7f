/*
 * Follows the pointer from one tool-tip target to the next and shows the target's content in a
 * popup window. pointer_moved records the target and the time it changed, and arms one shared
 * timer for show_check, which enters tool-tip mode, or leave_check, which ends it. While the mode
 * is on, a new target goes straight to show. A button press, the pointer leaving or a loss of
 * focus resets everything through hide, which leaves the timer running, so both checks test the
 * state again when they fire.
 */
#include "ui/window/aspects/window_tooltip_aspect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/monitor_info.h"
#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/state/platform_state.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/window_factory.h"

namespace {

// Both delays; a closure that runs also wants the pointer to have rested on its spot this long,
// as a later change of target restarts the count without re-arming the timer.
constexpr int32_t tip_delay_ms = 650;
constexpr int64_t tip_rest_ms = 617;

// Dialog-like, popup, topmost, per-pixel alpha, keeps away from the parent's wheel.
constexpr uint32_t tip_window_flags =
    px_window_dialog | px_window_popup | px_window_topmost | px_window_transparent | px_window_own_wheel;

// The tool-tip content carries this theme attribute.
constexpr uint64_t tip_content_attribute = 16;

} // namespace

// On a monitor of 1920 by 1080, a tip of 200 by 40 for the anchor {1800, 1050, 1900, 1070} first
// gets y = 1071. That is past 1040, the lowest y that fits, so it moves above the anchor to 1010,
// and x is pulled back from 1800 to 1720.
vec2 tool_tip_position(const rect& anchor, vec2 size, const std::optional<rect>& monitor) {
    vec2 position{anchor.x0, anchor.y1 + 1};
    if (!monitor)
        return position;
    position.x = std::min(monitor->x1 - size.x, std::max(monitor->x0, anchor.x0));
    if (monitor->y1 - size.y < position.y)
        position.y = anchor.y0 - size.y;
    // Comes last because the place above the anchor can lie over the monitor's top; the top edge
    // then wins, even if the tip covers the anchor.
    position.y = std::max(monitor->y0, position.y);
    return position;
}

window_tooltip_aspect::window_tooltip_aspect(window& w, std::shared_ptr<timer_scheduler> timers,
                                             window_factory& factory, const uint32_t& popup_flags)
    : window_(w), timers_(std::move(timers)), factory_(factory), popup_flags_(popup_flags) {}

window_tooltip_aspect::~window_tooltip_aspect() {
    close_tip_window();
    timers_->cancel_timeout(tip_timer_);
}

bool window_tooltip_aspect::handle_event(px_event_t* event) {
    if (!window_.get_root_control())
        return false;
    switch (event->kind) {
    case px_event_mouse_button:
    case px_event_mouse_leave:
    case px_event_focus_lost:
        hide();
        break;
    case px_event_mouse_move:
        pointer_moved(event->move.position);
        break;
    default:
        break;
    }
    return false;
}

// By this route only a mouse button counts; moves do not change the target here.
void window_tooltip_aspect::notify_event(px_event_t* event) {
    if (event->kind == px_event_mouse_button)
        hide();
}

void window_tooltip_aspect::window_destroyed(window& w) {
    // Forgets a tip window that goes away by itself, so that close_tip_window does not use a dead
    // pointer.
    if (&w == tip_window_)
        tip_window_ = nullptr;
}

window_tooltip_aspect::target window_tooltip_aspect::target_at(vec2 point) {
    control* root = window_.get_root_control();
    if (!root)
        return {};
    control_message message;
    message.position = point;
    control* hit = dispatch_pointer_message(message_kind::has_tool_tip, message, *root, point);
    if (!hit)
        return {};
    // The key tells apart different tips within one control: the same control with another key
    // counts as a change in pointer_moved.
    return {hit, message.tool_tip_result};
}

void window_tooltip_aspect::pointer_moved(vec2 point) {
    const target now = target_at(point);
    // Has to run before tip_target_ is overwritten below, since it compares the old target with
    // the new one. In tool-tip mode only leaving for a spot without a tip needs the timer.
    if (tip_mode_) {
        if (!now.hit && tip_target_)
            arm(&window_tooltip_aspect::leave_check);
    } else if (now.hit != tip_target_) {
        arm(&window_tooltip_aspect::show_check);
    }
    // Moving about within the same target resets neither the time nor the position, so resting
    // means staying on the target, not holding still.
    if (now.hit == tip_target_ && now.key == tip_key_)
        return;
    tip_target_ = now.hit;
    tip_key_ = now.key;
    changed_at_ = px_now_ms();
    tip_position_ = point;
    // Leaving a target closes its window at once, but the mode lasts until leave_check ends it.
    // Reaching another target before then shows its tip without a delay.
    if (tip_target_ && tip_mode_)
        show();
    else if (!tip_target_ && tip_window_)
        close_tip_window();
}

void window_tooltip_aspect::arm(void (window_tooltip_aspect::*check)()) {
    // One timer serves both checks, so arming one drops the other.
    timers_->cancel_timeout(tip_timer_);
    // The destructor cancels the timer, so the closure never outlives the aspect.
    tip_timer_ = timers_->set_cancellable_timeout([this, check] { (this->*check)(); }, tip_delay_ms);
}

bool window_tooltip_aspect::rested_long_enough() const {
    // A key change moves changed_at_ without arming the timer again. If it comes 20 ms after
    // arming, 630 ms have passed at the check and the tip shows; if it comes after 100 ms, only
    // 550 have passed and it does not.
    return px_now_ms() - changed_at_ > tip_rest_ms;
}

void window_tooltip_aspect::show_check() {
    tip_timer_ = nullptr;
    // A click may have hidden everything since the timer was armed.
    if (tip_mode_ || !tip_target_)
        return;
    px_window_t* native = window_.native_window();
    if (!px_window_has_focus(native) && !px_owner_has_focus(native))
        return;
    if (!rested_long_enough())
        return;
    // Set before show, so the mode is on even if the control then offers no content.
    tip_mode_ = true;
    show();
}

void window_tooltip_aspect::leave_check() {
    tip_timer_ = nullptr;
    // A target found in the meantime keeps the mode on.
    if (!tip_mode_ || tip_target_ || !rested_long_enough())
        return;
    close_tip_window();
    tip_mode_ = false;
}

void window_tooltip_aspect::hide() {
    close_tip_window();
    tip_mode_ = false;
    changed_at_ = px_now_ms();
    // With no target stored, the next move over the same control counts as a new target and starts
    // the full delay again.
    tip_target_ = nullptr;
    tip_key_ = 0;
}

void window_tooltip_aspect::close_tip_window() {
    if (!tip_window_)
        return;
    window* w = tip_window_;
    // The pointer and the handler are cleared before the close, so closing does not call back into
    // window_destroyed here.
    tip_window_ = nullptr;
    w->set_handler(nullptr);
    w->close();
}

void window_tooltip_aspect::show() {
    close_tip_window();
    // Asked again at the stored position, as the controls there may have changed since the move.
    const target now = target_at(tip_position_);
    tip_target_ = now.hit;
    tip_key_ = now.key;
    if (!tip_target_)
        return;
    // The target may go while it builds its content: hold it for the question.
    const SP<control> target_control(tip_target_);
    control_message message;
    message.position = tip_position_;
    // The anchor starts as the control's bounds, which the control may replace while it answers.
    // The parent's origin is added afterwards, so a replacement has to be in the parent's
    // coordinates too.
    message.anchor = target_control->bounds();
    if (!target_control->dispatch_message(message_kind::create_tool_tip, message) ||
        !message.created_tool_tip)
        return;
    const SP<control> content = message.created_tool_tip;
    rect anchor = message.anchor;
    if (const control* parent = target_control->parent()) {
        const rect origin = parent->bounds_in_window();
        anchor = {anchor.x0 + origin.x0, anchor.y0 + origin.y0, anchor.x1 + origin.x0, anchor.y1 + origin.y0};
    }

    const vec2 preferred = content->measure({0, 0}).preferred;
    // Rounded up so that the window does not cut off a fraction: 120.2 becomes 121.
    const vec2 size{std::ceil(preferred.x), std::ceil(preferred.y)};
    window* tip =
        factory_.create_window(&window_, size.x, size.y, "", popup_flags_ | tip_window_flags, content.get());
    content->add_attributes(tip_content_attribute, false);
    if (!tip)
        return;
    tip_window_ = tip;
    tip->set_handler(this);
    const vec2 origin = px_client_to_screen(window_.native_window());
    const rect on_screen{anchor.x0 + origin.x, anchor.y0 + origin.y, anchor.x1 + origin.x,
                         anchor.y1 + origin.y};
    const std::vector<px_monitor_info> monitors = px_get_monitors();
    // The middle of the anchor picks the monitor, which settles the case of a control that spans
    // two.
    const vec2 centre{(on_screen.x0 + on_screen.x1) / 2, (on_screen.y0 + on_screen.y1) / 2};
    std::optional<rect> monitor;
    if (const std::optional<px_monitor_info> found = px_monitor_at(centre, monitors))
        monitor = found->rect;
    if (px_window_t* native = tip->native_window()) {
        // Placed before it is shown, so it does not appear elsewhere first. It must not be
        // activated either: the parent would lose focus, and that event hides the tip.
        px_set_window_position(native, tool_tip_position(on_screen, size, monitor), false);
        px_show_window_no_activate(native);
    }
}
