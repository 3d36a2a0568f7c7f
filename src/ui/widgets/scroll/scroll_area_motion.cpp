// Scrolling to an offset: at once, or animated per axis with retargeting while moving.
#include <cmath>
#include <memory>

#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_animation.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// Moves the scroll offset to a requested place, either at once through apply_offset or with one
// animation per axis whose callback passes its value to apply_offset. scroll_by turns a delta into
// an absolute offset for scroll_to, and scroll_animation_target reports where a moving axis is
// headed. These two names are the keys for finding, adding and cancelling the animations, and the
// lookups cast without a check, so no other animation type may use them.
constexpr const char* axis_names[2] = {"scrollx", "scrolly"};

double component(vec2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

bool animated_scrolling_enabled() {
    return ui_control_settings.animation_enabled && ui_control_settings.smooth_scroll &&
           ui_control_settings.scroll_speed > 0;
}

} // namespace

void scroll_area_control::scroll_to(vec2 offset, bool animate, bool clamp) {
    // Stale sizes would give wrong limits below. A nonzero state means a layout pass is running,
    // and it must not be entered again.
    if (layout_pass_state_ == 0 && (layout_dirty() || descendant_layout_dirty()))
        update_layout();
    if (clamp)
        offset = clamp_offset(offset, clamp_mode::strict);
    const vec2 current = scroll_offset(true);
    const double distance = std::hypot(offset.x - current.x, offset.y - current.y);
    // A zero distance takes the other branch, so a request for the offset already shown stops a
    // running scroll there.
    if (animate && window() && smooth_scrolling && distance > 0 && animated_scrolling_enabled()) {
        const double now = animation_time();
        for (int axis = 0; axis < 2; ++axis) {
            const double target = component(offset, axis);
            const double from = component(current, axis);
            // A moving axis is retargeted even if its new target equals the current offset, or it
            // would run on to the old one.
            if (auto* running = static_cast<scroll_animation*>(find_animation(axis_names[axis]))) {
                running->retarget(target, distance, from);
                continue;
            }
            if (target == from)
                continue;
            add_animation(std::make_unique<scroll_animation>(axis_names[axis], now, target, distance, from,
                                                             [this, axis, clamp](double value) {
                                                                 // The other axis is read afresh, so this callback
                                                                 // does not undo its progress.
                                                                 vec2 shown = scroll_offset(true);
                                                                 if (axis == 0)
                                                                     shown.x = value;
                                                                 else
                                                                     shown.y = value;
                                                                 apply_offset(shown, clamp);
                                                             }));
        }
    } else {
        cancel_animation(axis_names[0]);
        cancel_animation(axis_names[1]);
        apply_offset(offset, clamp);
    }
    if (window())
        reveal_bars();
}

void scroll_area_control::scroll_by(vec2 delta, bool animate, bool clamp) {
    const vec2 o = scroll_offset(false);
    scroll_to({o.x + delta.x, o.y + delta.y}, animate, clamp);
}

bool scroll_area_control::scroll_animation_target(int axis, double& target) {
    auto* running = static_cast<scroll_animation*>(find_animation(axis_names[axis]));
    if (!running)
        return false;
    // Written only on success; callers keep their own value when the axis is at rest.
    target = running->target();
    return true;
}
