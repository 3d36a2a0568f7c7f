// The drags of a scroll bar and the animation of "scroll_adjust".
#include "ui/widgets/scroll/scroll_bar_drag.h"

#include <algorithm>
#include <cmath>

#include "platform/px_event.h"
#include "platform/px_timeouts.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

// Tells puck_drag_handler to start from the source's present offset. Both components must match,
// so (-1, 0) is taken as a real offset.
constexpr vec2 current_offset{-1, -1};

} // namespace

// --- Shared handling ---

scroll_drag_handler::scroll_drag_handler(scroll_bar_control& bar, vec2 start_point, vec2 start_offset)
    : bar_(&bar), start_offset_(start_offset), start_point_(start_point), orientation_(bar.orientation()) {}

double scroll_drag_handler::along(vec2 v) const {
    return orientation_ == 0 ? v.y : v.x;
}

// The other component is kept, so a drag of one bar leaves the other axis where it is.
vec2 scroll_drag_handler::with_along(vec2 v, double value) const {
    if (orientation_ == 0)
        v.y = value;
    else
        v.x = value;
    return v;
}

vec2 scroll_drag_handler::bar_origin() const {
    const rect r = bar_->bounds_in_window();
    return {r.x0, r.y0};
}

scroll_data_source& scroll_drag_handler::source() const {
    return *bar_->data_source();
}

void scroll_drag_handler::finish() {
    // Cleared before the layout is marked, so that the relayout no longer finds the bar held back.
    // A source that is not a control has no layout to mark.
    bar_->dragging = false;
    // Whether the bars show may depend on the offset reaching or leaving 0, which the drag held back.
    if (auto* area = dynamic_cast<control*>(bar_->data_source()))
        area->mark_layout_dirty();
}

// Moves go to the subclass. A further press is swallowed without ending the drag, while the
// release of any button ends it. Keys other than a pressed Escape are left for others to handle.
drag_answer scroll_drag_handler::pointer_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_move:
        pointer_moved(event.move.position);
        return drag_answer::handled;
    case px_event_mouse_button:
        if (event.button.click_count > 0)
            return drag_answer::handled;
        finish();
        return drag_answer::finished;
    case px_event_key:
        if (!event.key.down || event.key.key_code != px_key_escape)
            return drag_answer::not_taken;
        // The offset is restored before finish(), so the relayout it asks for sees the restored
        // position.
        source().scroll_to(start_offset_, true, true);
        // Escape ends the drag as a release does, or the bars would stop following the offset.
        finish();
        return drag_answer::finished;
    default:
        return drag_answer::not_taken;
    }
}

// --- Puck ---

puck_drag_handler::puck_drag_handler(scroll_bar_control& bar, vec2 start_point, vec2 start_offset,
                                     double scale)
    : scroll_drag_handler(bar, start_point,
                          start_offset == current_offset ? bar.data_source()->scroll_offset(true)
                                                         : start_offset),
      scale_(scale) {
    bar.puck().add_attributes(theme_attribute::pressed, true);
}

// The "pressed" mark lasts exactly as long as the handler, however the drag ends. bar_ is a
// counted reference, so the puck is still there to be unmarked.
puck_drag_handler::~puck_drag_handler() {
    bar_->puck().remove_attributes(theme_attribute::pressed, true);
}

void puck_drag_handler::pointer_moved(vec2 point) {
    // Measured from the press, not from the last move, so rounding does not build up. With content
    // 1000, viewport 200 and track 200 the puck is 40 long and the ratio is 800 / 160 = 5; 10
    // pixels at scale 1 take offset 100 to 150. The ratio is read each time because overscroll
    // changes it.
    const double moved = along(point) - along(start_point_);
    const double value = bar_->puck_travel_ratio() * moved * scale_ + along(start_offset_);
    source().scroll_to(with_along(source().scroll_offset(true), value), false, true);
}

// --- Paging ---

scroll_step_drag_handler::scroll_step_drag_handler(scroll_bar_control& bar, vec2 point, bool follow_mouse,
                                                   int32_t interval_ms)
    : scroll_drag_handler(bar, point, bar.data_source()->scroll_offset(true)), current_point_(point),
      follow_mouse_(follow_mouse), page_step_(along(bar.data_source()->viewport_size())),
      interval_(interval_ms) {}

// The pending callback holds a bare this, so it must not outlive the handler.
scroll_step_drag_handler::~scroll_step_drag_handler() {
    if (repeat_timeout_)
        px_cancel_timeout(repeat_timeout_);
}

void scroll_step_drag_handler::pointer_moved(vec2 point) {
    // Only noted here; the next timed step reads it, and only when follow_mouse_ is set.
    current_point_ = point;
}

// Turns the pointer into content units and compares it with the stretch the puck covers. With
// ratio 5, a puck of 40, pages of 200 and the pointer 100 pixels down the track, u is 500. Offset
// 0 covers 0 to 200, so it pages to 200, then to 400, which covers 400 to 600 and stops a
// following drag. Without follow_mouse_ the comparison keeps using the offset and point of the
// press, so pages already made do not enter into it.
void scroll_step_drag_handler::step(int32_t ms) {
    const vec2 offset = source().scroll_offset(true);
    const double o = along(follow_mouse_ ? offset : start_offset_);
    const vec2 p = follow_mouse_ ? current_point_ : start_point_;
    const double track_start =
        along(bar_origin()) + along({bar_->content_margin().x0, bar_->content_margin().y0});
    const double ratio = bar_->puck_travel_ratio();
    const double u = ratio * (along(p) - track_start);
    const rect puck = bar_->puck().bounds();
    const double puck_length = orientation_ == 0 ? puck.y1 - puck.y0 : puck.x1 - puck.x0;
    double direction = 0;
    if (o > u)
        direction = -1;
    else if (u > o + ratio * puck_length)
        direction = 1;
    if (direction != 0)
        source().scroll_to(with_along(offset, along(offset) + direction * page_step_), true, true);
    if (repeat_timeout_)
        px_cancel_timeout(repeat_timeout_);
    // Set even when no page was due, so paging resumes if a followed pointer leaves the puck. The
    // first wait is the caller's, later ones are interval_.
    repeat_timeout_ = px_set_cancellable_timeout([this] { step(interval_); }, ms);
}

// --- Continuous scrolling ---

scroll_adjust_animation::scroll_adjust_animation(scroll_data_source& source, int32_t orientation,
                                                 double start_time, double base_offset, double speed)
    : source_(source), orientation_(orientation), start_time_(start_time), base_offset_(base_offset),
      speed_(speed) {}

substring scroll_adjust_animation::animated_property_name() const {
    return substring(name);
}

bool scroll_adjust_animation::advance(double now) {
    // Computed from the start time rather than added up per frame, so uneven frames do not alter
    // the speed: base 100 at speed 200 is at 200 after half a second.
    const double value = (now - start_time_) * speed_ + base_offset_;
    vec2 offset = source_.scroll_offset(true);
    if (orientation_ == 0)
        offset.y = value;
    else
        offset.x = value;
    source_.scroll_to(offset, false, true);
    return true;
}

void scroll_adjust_animation::change_speed(double now, double speed) {
    if (speed == speed_)
        return;
    // Banks the distance covered so far, which needs the old start time and speed, so both are
    // replaced afterwards. After 2 seconds at 200 from base 0 the new base is 400; without this, a
    // change to 1000 would jump to 2000.
    base_offset_ += (now - start_time_) * speed_;
    start_time_ = now;
    speed_ = speed;
}

scroll_adjust_drag_handler::scroll_adjust_drag_handler(scroll_bar_control& bar, vec2 point,
                                                       const scroll_adjust_settings& settings)
    : scroll_drag_handler(bar, point, bar.data_source()->scroll_offset(true)), settings_(settings) {
    const double pointer_offset = (along(point) - along(bar_origin())) * bar.puck_travel_ratio();
    // Fixed for the whole drag, and set before speed_at() below, which multiplies by it. At ratio
    // 5, a press 100 pixels along the bar is 500, so a start offset of 300 scrolls forwards.
    direction_ = along(start_offset_) > pointer_offset ? -1 : 1;
    bar.add_animation(std::make_unique<scroll_adjust_animation>(source(), orientation_, animation_time(),
                                                                along(start_offset_), speed_at(point)));
}

scroll_adjust_drag_handler::~scroll_adjust_drag_handler() {
    bar_->cancel_animation(scroll_adjust_animation::name);
}

double scroll_adjust_drag_handler::speed_at(vec2 point) const {
    // Across the bar: sideways for a vertical bar, up and down for a horizontal one.
    const double across =
        orientation_ == 0 ? std::fabs(start_point_.x - point.x) : std::fabs(start_point_.y - point.y);
    // With the defaults, up to 15 pixels across gives 200. At 115 pixels x is 100 / 200 = 0.5 and
    // the speed 2600; from 215 on it stays at 5000. The sign comes from direction_.
    const double x =
        std::clamp((across - settings_.acceleration_dead_zone) / settings_.acceleration_area, 0.0, 1.0);
    return ((1 - x) * settings_.min_speed + x * settings_.max_speed) * direction_;
}

void scroll_adjust_drag_handler::pointer_moved(vec2 point) {
    // Movement only alters the speed; advance() does the scrolling. If the animation is gone,
    // nothing happens. The cast relies on this name being used on the bar for this animation type
    // alone.
    if (auto* running =
            static_cast<scroll_adjust_animation*>(bar_->find_animation(scroll_adjust_animation::name)))
        running->change_speed(animation_time(), speed_at(point));
}
