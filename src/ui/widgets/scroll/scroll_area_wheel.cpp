// Wheel and touchpad input: Shift turns a vertical wheel sideways, a mostly one-axis stroke locks to
// that axis, and what the area could not scroll is left in the event for an enclosing area.
#include <cmath>
#include <utility>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

// Samples this old or older no longer count towards the axis lock.
constexpr double axis_lock_window = 0.2;
// The share of the recent motion that locks scrolling to one axis.
constexpr double axis_lock_share = 0.85;
// Pointer speeds (units per second) slow enough to count as aiming at the horizontal bar.
constexpr double reveal_speed_limit = 300;
// Leftovers below this are rounding, not scroll.
constexpr double remainder_epsilon = 1e-10;

constexpr int32_t phase_begin = 1;
constexpr int32_t phase_end = 4;

bool is_zero(vec2 v) {
    return v.x == 0 && v.y == 0;
}

vec2 swapped(vec2 v) {
    return {v.y, v.x};
}

// A remainder in a unit of the given size; an axis with nothing left stays 0 whatever the unit.
double in_unit(double remainder, double unit) {
    return remainder == 0 ? 0 : remainder / unit;
}

} // namespace

bool scroll_area_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_scroll)
        return handle_wheel(event);
    if (event.kind == px_event_mouse_move)
        handle_pointer_move(event);
    return control::handle_event(event);
}

bool scroll_area_control::handle_wheel(const px_event_t& event) {
    // The dispatcher offers this same event to the enclosing areas, so the remainder is written back
    // into it; the window hands its events out mutable.
    px_scroll_event_t& wheel = const_cast<px_event_t&>(event).scroll;
    const uint32_t keys = wheel.modifiers & px_mod_keys;
    const bool wheel_ticks = wheel.wheel_x != 0 || wheel.wheel_y != 0;
    // Ctrl+wheel and the like belong to the bindings, unless a drag is on or it comes from a touchpad.
    if ((keys & ~uint32_t(px_mod_shift)) != 0 && wheel_ticks && !(window() && window()->is_dragging()))
        return control::handle_event(event);

    const vec2 o = scroll_offset(false);
    const vec2 step = line_step();
    const vec2 vp = viewport_size();
    vec2 px{wheel.dip_x, wheel.dip_y};
    vec2 lines{wheel.lines_x, wheel.lines_y};
    vec2 pages{wheel.pages_x, wheel.pages_y};
    // Only a vertical wheel turns sideways; a tilt wheel already is.
    const bool swap = (keys == px_mod_shift || horizontal_wheel) && wheel.wheel_y != 0 && wheel.wheel_x == 0;
    if (swap) {
        px = swapped(px);
        lines = swapped(lines);
        pages = swapped(pages);
    }
    const vec2 v{px.x + lines.x * step.x + pages.x * vp.x, px.y + lines.y * step.y + pages.y * vp.y};
    const bool animate = is_zero(px) && !wheel.small_step;

    const double now = animation_time();
    wheel_samples_.push_back({now, v});
    while (!wheel_samples_.empty() && now > wheel_samples_.front().time + axis_lock_window)
        wheel_samples_.pop_front();
    vec2 w{0, 0};
    for (const wheel_sample& sample : wheel_samples_) {
        w.x += std::fabs(sample.delta.x);
        w.y += std::fabs(sample.delta.y);
    }
    const double total = std::hypot(w.x, w.y);
    vec2 d = v;
    if (w.x > axis_lock_share * total)
        d = {v.x, 0};
    else if (w.y > axis_lock_share * total)
        d = {0, v.y};

    if ((v.x != 0 && target_->scrolls_horizontally()) || (v.y != 0 && target_->scrolls_vertically())) {
        scroll_to({o.x + d.x, o.y + d.y}, animate, true);
        const vec2 moved = scroll_offset(false);
        d = {d.x - (moved.x - o.x), d.y - (moved.y - o.y)};
        if (std::fabs(d.x) < remainder_epsilon)
            d.x = 0;
        if (std::fabs(d.y) < remainder_epsilon)
            d.y = 0;
    }

    if (wheel.phase == phase_begin)
        overlay_press(true);
    if (wheel.phase == phase_end) {
        overlay_press(false);
        wheel_samples_.clear();
    }

    // The remainder goes back in the unit it came in and the event's own orientation, so an enclosing
    // area reading the same event turns it the same way.
    const vec2 rest = swap ? swapped(d) : d;
    if (is_zero(px)) {
        const vec2 line_unit = swap ? swapped(step) : step;
        const vec2 page_unit = swap ? swapped(vp) : vp;
        vec2 new_lines{0, 0};
        vec2 new_pages{0, 0};
        if (!is_zero(lines))
            new_lines = {in_unit(rest.x, line_unit.x), in_unit(rest.y, line_unit.y)};
        else if (!is_zero(pages))
            new_pages = {in_unit(rest.x, page_unit.x), in_unit(rest.y, page_unit.y)};
        wheel.lines_x = new_lines.x;
        wheel.lines_y = new_lines.y;
        wheel.pages_x = new_pages.x;
        wheel.pages_y = new_pages.y;
        wheel.dip_x = 0;
        wheel.dip_y = 0;
    } else {
        wheel.dip_x = rest.x;
        wheel.dip_y = rest.y;
        wheel.lines_x = wheel.lines_y = wheel.pages_x = wheel.pages_y = 0;
    }

    if (!is_zero(d))
        return false;
    return wheel.phase != phase_begin && wheel.phase != phase_end;
}

void scroll_area_control::handle_pointer_move(const px_event_t& event) {
    const double speed = std::hypot(event.move.velocity.x, event.move.velocity.y);
    bool over_horizontal_bar = false;
    if (horizontal_bar_) {
        const rect area = bounds_in_window();
        const rect& bar = horizontal_bar_->bounds();
        const vec2 p{event.move.position.x - area.x0, event.move.position.y - area.y0};
        over_horizontal_bar = p.x >= bar.x0 && p.x < bar.x1 && p.y >= bar.y0 && p.y < bar.y1;
    }
    if (hover_reveal_ && speed > 0 && speed < reveal_speed_limit && over_horizontal_bar)
        reveal_bars();
    else if (fade_state_ != 0)
        reveal_bars();
}
