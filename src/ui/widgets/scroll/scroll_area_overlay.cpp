// The fading of overlay bars: shown while there is activity, held for 0.45 s after it ends, then
// faded out over 0.15 s; the hovered bar shows its track as well.
#include <algorithm>
#include <memory>

#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_animation.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

// Computes the opacity of overlay bars from the press count, the hover count and the time of the
// last activity. Activity sets reveal_time_ and, when needed, adds an opacity_animation, whose
// advance calls back into update_overlay_opacity. fade_state_ is 0 when hidden, 1 when only the
// puck shows and 2 when the track may show too. A press or hover holds full opacity and reports no
// fading, so the end of the last one has to add a new animation.
constexpr double hold_seconds = 0.45;
constexpr double fade_seconds = 0.15;

void set_bar_opacity(scroll_bar_control* bar, float puck_opacity, float bar_opacity) {
    if (!bar)
        return;
    bar->puck().set_opacity(puck_opacity);
    bar->set_opacity(bar_opacity);
    bar->track().set_opacity(bar_opacity);
}

} // namespace

substring opacity_animation::animated_property_name() const {
    return substring("opacity");
}

bool opacity_animation::advance(double now) {
    return area_.update_overlay_opacity(now);
}

void scroll_area_control::reveal_bars() {
    if (!overlay_ || bar_press_count_ != 0)
        return;
    // Refreshed even when the bars are already showing, which restarts the hold for a fade in
    // progress.
    reveal_time_ = animation_time();
    if (fade_state_ != 0)
        return;
    fade_state_ = bar_hover_count_ > 0 ? 2 : 1;
    add_animation(std::make_unique<opacity_animation>(*this));
}

void scroll_area_control::overlay_press(bool begins) {
    if (!overlay_)
        return;
    // Clamped to 0 or 1, so repeated begins need only one end and a stray end does no harm.
    bar_press_count_ = std::clamp(bar_press_count_ + (begins ? 1 : -1), 0, 1);
    const double now = animation_time();
    if (bar_press_count_ == 0 && bar_hover_count_ == 0) {
        reveal_time_ = now;
        add_animation(std::make_unique<opacity_animation>(*this));
    }
    if (fade_state_ == 0)
        fade_state_ = bar_hover_count_ > 0 ? 2 : 1;
    update_overlay_opacity(now);
}

void scroll_area_control::bar_hover_changed(scroll_bar_control* bar, bool entered) {
    bar_hover_count_ += entered ? 1 : -1;
    // Remembered after the pointer leaves, so the same bar's track fades out along with its puck.
    last_hovered_vertical_ = bar == vertical_bar_.get();
    if (!overlay_ || fade_state_ == 0)
        return;
    const double now = animation_time();
    if (bar_hover_count_ == 0 && bar_press_count_ == 0) {
        reveal_time_ = now;
        add_animation(std::make_unique<opacity_animation>(*this));
    }
    if (bar_hover_count_ > 0)
        fade_state_ = 2;
    update_overlay_opacity(now);
}

bool scroll_area_control::update_overlay_opacity(double time) {
    if (!overlay_)
        return false;
    float opacity = 0;
    bool fading = false;
    if (fade_state_ == 0) {
        opacity = 0;
    } else if (bar_press_count_ > 0 || bar_hover_count_ > 0) {
        opacity = 1;
    } else if (bar_press_count_ < 0 || bar_hover_count_ < 0) {
        // Mismatched enter and exit notices hide the bars rather than show them for ever.
        opacity = 0;
    } else {
        const double t = time - reveal_time_ - hold_seconds;
        if (t > fade_seconds) {
            fade_state_ = 0;
        } else {
            fading = true;
            // Smoothstep from 1 down to 0. At 0.525 s after the last activity t is 0.075, e is 0.5
            // and the opacity is 0.5; a negative t is still within the hold.
            const double e = 1 - t / fade_seconds;
            opacity = t < 0 ? 1 : static_cast<float>((3 - 2 * e) * e * e);
        }
    }
    const bool tracks = fade_state_ == 2;
    // At most one bar shows its track, the one hovered last, and only in state 2.
    set_bar_opacity(vertical_bar_.get(), opacity, tracks && last_hovered_vertical_ ? opacity : 0);
    set_bar_opacity(horizontal_bar_.get(), opacity, tracks && !last_hovered_vertical_ ? opacity : 0);
    return fading;
}

bool scroll_area_control::mouse_exit() {
    if (overlay_ && bar_press_count_ != 0)
        overlay_press(false);
    return false;
}
