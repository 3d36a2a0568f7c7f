// The scroll area's layout: which bars it needs, where the parts, bars and viewport go, and the
// pinned edge restored; and its measure.
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/scroll/scroll_bar_placement.h"

namespace {

// Lays out the area in repeated passes. on_layout notes which edges the offset rests on, then runs
// layout_pass until no further pass is requested or the limit is reached. A pass settles the bars
// by measuring the content in the room they leave, places parts, bars and viewport, and finally
// the content. If an edge was pinned, the pass restores that offset and requests another, which
// clamps and publishes the visible rectangle. measure runs a similar loop for the parent and
// writes the same bar flags and target_size_, so on_layout and layout_pass reset them before
// deciding.
constexpr int max_bar_rounds = 8;

// Rounds up to whole device pixels, so a size never loses part of a pixel: 10.3 at scale 1.5 is
// 15.45 pixels, becomes 16 and gives about 10.67.
double ceil_to_pixels(double v, double s) {
    return std::ceil(v * s) / s;
}

vec2 ceil_to_pixels(vec2 v, double s) {
    return {ceil_to_pixels(v.x, s), ceil_to_pixels(v.y, s)};
}

vec2 max_of(vec2 a, vec2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

void scroll_area_control::on_layout() {
    layout_pass_state_ = 1;
    // Cleared once per layout, not per pass: the first pass tries without bars, and later passes
    // start from the bars the previous one chose.
    vertical_bar_shown_ = horizontal_bar_shown_ = false;

    // Pins are judged by the size stored so far, before layout_pass replaces target_size_. With a
    // size of 500, a viewport of 200 and an offset of 300, the bottom is pinned. The top wins when
    // both edges apply, and the small tolerance absorbs rounding.
    const vec2 v = viewport_size();
    const vec2 o = scroll_offset(true);
    if (keep_top && o.y == 0)
        pinned_top_ = true;
    else if (keep_bottom && target_size_.y - v.y <= o.y + 1e-10)
        pinned_bottom_ = true;
    // An offset of 0 is not pinned to the right, so content that has not been scrolled sideways
    // stays at its left edge when it grows.
    if (keep_right && o.x != 0 && target_size_.x - v.x <= o.x + 1e-10)
        pinned_right_ = true;

    // Content that keeps changing its measure gets a bounded number of tries.
    for (int32_t pass = 0; layout_pass_state_ == 1; ++pass) {
        layout_pass();
        // The last allowed pass, with index 8, ends the loop even if it asked for another.
        if (pass == max_layout_passes - 1)
            layout_pass_state_ = 0;
    }
}

void scroll_area_control::layout_pass() {
    const double s = dpi_scale();
    // Without a forced size this is unset_size, which makes the first round below measure the
    // content.
    target_size_ = forced_target_size_;
    const bool wants_v = show_bars && target_->scrolls_vertically();
    const bool wants_h = show_bars && target_->scrolls_horizontally();
    const bool forced_v = force_vertical_bar && !overlay_;
    const bool forced_h = force_horizontal_bar && !overlay_;
    const double area_w = width();
    const double area_h = height();

    // Decide the bars, measuring the content again whenever a bar appears and narrows it.
    rect part_rects[4];
    rect box;
    double box_w = 0;
    double box_h = 0;
    // Bars that come and go with each measure could alternate for ever; after a few rounds the
    // last measure stands. A forced target size still needs the one round that places the parts
    // and the content box.
    for (int round = 0; round < max_bar_rounds && (round == 0 || target_size_ == unset_size); ++round) {
        // Starts from the whole area in each round, as the bars assumed may differ from the round
        // before.
        vec2 offered{area_w, area_h};
        if (!overlay_) {
            if (vertical_bar_shown_)
                offered.x -= vertical_bar_thickness();
            if (horizontal_bar_shown_)
                offered.y -= horizontal_bar_thickness();
        }
        box = {0, 0, area_w, area_h};
        // Reads offered by reference, so each part is measured in what the earlier ones left. In
        // an area of 200 x 100 with left 30, top 20, right 10 and bottom 15, the top part spans x
        // 30 to 200, the right one y 20 to 100, the bottom one x 30 to 190, and the box is {30,
        // 20, 190, 85}.
        const auto part_size = [&](scroll_edge edge) {
            control* p = parts_[edge].get();
            return p ? snap_point(s, p->measure(offered).preferred) : vec2{};
        };
        const double left = part_size(scroll_edge_left).x;
        part_rects[scroll_edge_left] = {0, 0, left, area_h};
        offered.x -= left;
        box.x0 = left;
        const double top = part_size(scroll_edge_top).y;
        part_rects[scroll_edge_top] = {left, 0, area_w, top};
        offered.y -= top;
        box.y0 = top;
        const double right = part_size(scroll_edge_right).x;
        part_rects[scroll_edge_right] = {area_w - right, top, area_w, area_h};
        offered.x -= right;
        box.x1 = area_w - right;
        const double bottom = part_size(scroll_edge_bottom).y;
        part_rects[scroll_edge_bottom] = {left, area_h - bottom, area_w - right, area_h};
        offered.y -= bottom;
        box.y1 = area_h - bottom;

        // The box still includes the room of the bars; that is taken off separately below, for the
        // fit test and for the viewport.
        box_w = ceil_to_pixels(box.x1 - box.x0, s);
        box_h = ceil_to_pixels(box.y1 - box.y0, s);
        // A forced size is never unset here, so the content is not measured at all in that case.
        if (target_size_ == unset_size)
            target_size_ = ceil_to_pixels(measure_content(max_of(offered, {0, 0})).preferred, s);

        // A bar that takes room narrows what the other axis must fit in: a content that only
        // overflows sideways once the vertical bar is shown gets the horizontal bar as well. Any
        // change of the bars measures the content again in the space it now has.
        double room_w = box_w;
        double room_h = box_h;
        if (!overlay_) {
            if (vertical_bar_shown_)
                room_w = ceil_to_pixels(box_w - vertical_bar_thickness(), s);
            if (horizontal_bar_shown_)
                room_h = ceil_to_pixels(box_h - horizontal_bar_thickness(), s);
        }
        const vec2 o = scroll_offset(true);
        // A bar also stays while its offset is not 0, even if the content now fits. For example,
        // in a 200 x 100 box with bars of 17, content of 190 x 150 first needs only the vertical
        // bar; that leaves a width of 183, so the next round adds the horizontal one, and the
        // third changes nothing and ends the loop.
        const bool need_v = wants_v && !(target_size_.y <= room_h && !forced_v && o.y == 0);
        const bool need_h = wants_h && !(target_size_.x <= room_w && !forced_h && o.x == 0);
        // Dropping the size is what starts another round. The last round keeps it, since the code
        // below needs a real size; a forced size stays set and ends the loop.
        if (round + 1 < max_bar_rounds && (need_h != horizontal_bar_shown_ || need_v != vertical_bar_shown_))
            target_size_ = forced_target_size_;
        vertical_bar_shown_ = need_v;
        horizontal_bar_shown_ = need_h;
    }

    const double content_w0 = box_w;
    const double content_h0 = box_h;
    double content_w = content_w0;
    double content_h = content_h0;
    bar_placement_input bars;
    bars.area = {area_w, area_h};
    bars.overlay = overlay_;
    bars.extent = bar_extent_;
    if (vertical_bar_shown_ || horizontal_bar_shown_) {
        // Both bars are made even if one is shown, because both are measured below. New ones are
        // attached only for that and detached again; show_child decides later.
        scroll_bar_control* made[2] = {nullptr, nullptr};
        for (int32_t orientation : {0, 1}) {
            if ((orientation == 0 ? vertical_bar_ : horizontal_bar_) == nullptr) {
                made[orientation] = &ensure_bar(orientation);
                add_child(made[orientation]);
            }
        }
        if (!overlay_ && !corner_)
            corner_ = new scroll_corner_control;
        for (scroll_bar_control* bar : {vertical_bar_.get(), horizontal_bar_.get()})
            if (bar->theme() != theme())
                bar->set_theme(theme());
        const double u = vertical_bar_->measure({0, 0}).minimum.x;
        const double bar_s = horizontal_bar_->measure({0, 0}).minimum.y;
        for (scroll_bar_control* bar : made)
            if (bar)
                detach(bar);
        for (scroll_bar_control* bar : {vertical_bar_.get(), horizontal_bar_.get()})
            bar->set_layer(std::numeric_limits<int32_t>::min());
        refresh_bar_style();
        if (corner_)
            corner_->set_bounds({0, 0, u, bar_s});
        update_overlay_opacity(animation_time());

        if (!overlay_) {
            // The bars' own room may make one of them unnecessary after all.
            const vec2 o = scroll_offset(true);
            // u and bar_s are freshly measured, while the rounds above took the thickness from the
            // bars' bounds, so the fit is tested again with these values.
            const double w2 = vertical_bar_shown_ ? ceil_to_pixels(content_w0 - u, s) : content_w0;
            const double h2 = horizontal_bar_shown_ ? ceil_to_pixels(content_h0 - bar_s, s) : content_h0;
            if (target_size_.y <= h2 && !force_vertical_bar && o.y == 0)
                vertical_bar_shown_ = false;
            if (target_size_.x <= w2 && !force_horizontal_bar && o.x == 0)
                horizontal_bar_shown_ = false;
            content_w = vertical_bar_shown_ ? content_w0 - u : w2;
            content_h = horizontal_bar_shown_ ? content_h0 - bar_s : h2;
        }
        bars.vertical_width = u;
        bars.horizontal_height = bar_s;
        bars.vertical = vertical_bar_shown_;
        bars.horizontal = horizontal_bar_shown_;
    }

    set_attributes(theme_attribute::scrollable, vertical_bar_shown_, false);
    set_attributes(theme_attribute::hscrollable, horizontal_bar_shown_, false);
    // Runs after the last change to the flags, so the tree, the theme attributes and the placement
    // agree.
    show_child(vertical_bar_.get(), vertical_bar_shown_);
    show_child(horizontal_bar_.get(), horizontal_bar_shown_);
    show_child(corner_.get(), vertical_bar_shown_ && horizontal_bar_shown_ && !overlay_);
    if (vertical_bar_shown_ || horizontal_bar_shown_) {
        const bar_placement placed = place_bars(bars);
        if (vertical_bar_shown_)
            vertical_bar_->set_bounds(placed.vertical);
        if (horizontal_bar_shown_)
            horizontal_bar_->set_bounds(placed.horizontal);
        if (corner_ && vertical_bar_shown_ && horizontal_bar_shown_)
            corner_->set_bounds(placed.corner);
        // Has to come before the parts get their bounds, as it works on the rectangles they are
        // about to receive.
        make_room_for_bars(bars, part_rects);
    }
    for (int edge = 0; edge < 4; ++edge)
        if (parts_[edge])
            parts_[edge]->set_bounds(part_rects[edge]);
    // Snapping outward can make the viewport slightly larger than the computed room, so the code
    // below asks viewport_size() again instead of using content_w and content_h.
    viewport_->set_bounds(snap_rect_outward(s, {box.x0, box.y0, box.x0 + content_w, box.y0 + content_h}));

    const vec2 margins{content_margin_.x0 + content_margin_.x1, content_margin_.y0 + content_margin_.y1};
    // The content gets its new size before the offset is applied, so that clamping works with the
    // new range. If the content grew from 500 to 600 in a viewport of 200, a pinned bottom moves
    // the offset from 300 to 400. The pins are cleared so that the requested pass takes the other
    // branch.
    if (pinned_top_ || pinned_bottom_ || pinned_right_) {
        vec2 p = target_->scroll_position();
        const vec2 v = viewport_size();
        if (pinned_top_)
            p.y = 0;
        else if (pinned_bottom_)
            p.y = target_size_.y - v.y;
        if (pinned_right_)
            p.x = target_size_.x - v.x;
        pinned_top_ = pinned_bottom_ = pinned_right_ = false;
        content_size_ = max_of(v, target_size_);
        const rect& r = content_->bounds();
        content_->set_bounds(
            {r.x0, r.y0, r.x0 + content_size_.x - margins.x, r.y0 + content_size_.y - margins.y});
        apply_offset(p, true);
        layout_pass_state_ = 2;
    } else {
        const vec2 vs = viewport_size();
        // At least the viewport's size, so content that is smaller still fills it.
        content_size_ = max_of(vs, target_size_);
        // The size already includes the margins, so they come off again here. With margins of 4 on
        // both sides, an offset of 100 and a size of 500, the content runs from -96 to 396, which
        // scroll_offset reads back as 100.
        const auto place_at = [&](vec2 o) {
            place_content({content_margin_.x0 - o.x, content_margin_.y0 - o.y,
                           content_margin_.x0 - o.x + content_size_.x - margins.x,
                           content_margin_.y0 - o.y + content_size_.y - margins.y});
        };
        vec2 o1 = target_->scroll_position();
        place_at(o1);
        // Content that shrank can leave the position past the end: at 300, with a size of 400 and
        // a viewport of 200, it is clamped to 200 and the content is placed again.
        const vec2 c = clamp_offset(target_->scroll_position(), clamp_mode::strict);
        if (!(c == o1)) {
            o1 = c;
            place_at(o1);
        }
        const vec2 c3 = ceil_to_pixels(clamp_offset(target_->scroll_position(), clamp_mode::strict), s);
        // This is the rectangle from the previous publish, as the new one follows below. If it was
        // 0 by 0, the target keeps its position instead of being given the clamped one.
        const bool empty_visible =
            visible_rect_.x1 - visible_rect_.x0 == 0 && visible_rect_.y1 - visible_rect_.y0 == 0;
        if (!(c3 == target_->scroll_position()) && !empty_visible)
            target_->set_scroll_position(c3);
        publish_visible_rect(o1);
    }

    // A request made during the pass turns into state 1, which keeps the loop in on_layout going;
    // otherwise the layout is done.
    layout_pass_state_ = layout_pass_state_ == 2 ? 1 : 0;
}

measure_result scroll_area_control::measure(vec2 offered) {
    constexpr double largest = std::numeric_limits<double>::max();
    const double s = dpi_scale();
    vec2 limited = offered;
    if (max_size.x != largest)
        limited.x = std::min(limited.x, max_size.x);
    if (max_size.y != largest)
        limited.y = std::min(limited.y, max_size.y);
    vec2 start = limited;
    // An offer of 0 on a limited axis is replaced by the limit, for measuring the content only;
    // the parts added at the end are measured with the offer itself.
    if (start.x == 0 && max_size.x != largest)
        start.x = max_size.x;
    if (start.y == 0 && max_size.y != largest)
        start.y = max_size.y;

    const bool wants_v = show_bars && target_->scrolls_vertically();
    const bool wants_h = show_bars && target_->scrolls_horizontally();
    const bool forced_v = force_vertical_bar && !overlay_;
    const bool forced_h = force_horizontal_bar && !overlay_;

    measure_result result;
    // Begins with the bars of the last layout or measure and repeats until the bars found equal
    // those assumed, at most seven times. Unlike the layout, it ignores the current offset when
    // deciding.
    for (int round = 0; round < 7; ++round) {
        vec2 rest = start;
        for (int edge = 0; edge < 4; ++edge) {
            control* p = parts_[edge].get();
            if (!p)
                continue;
            const vec2 size = p->measure(rest).preferred;
            if (edge == scroll_edge_left || edge == scroll_edge_right)
                rest.x -= size.x;
            else
                rest.y -= size.y;
        }
        if (!overlay_) {
            if (vertical_bar_shown_)
                rest.x -= vertical_bar_thickness();
            if (horizontal_bar_shown_)
                rest.y -= horizontal_bar_thickness();
        }
        rest = max_of(rest, {0, 0});
        result = measure_content(rest);
        target_size_ = ceil_to_pixels(result.preferred, s);
        const bool v = (result.preferred.y > rest.y || forced_v) && wants_v;
        const bool h = (result.preferred.x > rest.x || forced_h) && wants_h;
        const bool unchanged = v == vertical_bar_shown_ && h == horizontal_bar_shown_;
        vertical_bar_shown_ = v;
        horizontal_bar_shown_ = h;
        if (unchanged)
            break;
    }
    // Replaces only the preferred size: the minimum and the choice of bars still come from the
    // content's own measure.
    if (!(forced_target_size_ == unset_size))
        result.preferred = forced_target_size_;

    for (int edge = 0; edge < 4; ++edge) {
        control* p = parts_[edge].get();
        if (!p)
            continue;
        const vec2 size = p->measure(limited).preferred;
        // Side parts add width and can raise the height; top and bottom parts do the reverse. A
        // content of 100 x 50 with a left part of 30 x 80 gives 130 x 80, and a top part of 150 x
        // 20 then makes it 150 x 100.
        for (vec2* r : {&result.minimum, &result.preferred}) {
            if (edge == scroll_edge_left || edge == scroll_edge_right)
                *r = {r->x + size.x, std::max(r->y, size.y)};
            else
                *r = {std::max(r->x, size.x), r->y + size.y};
        }
    }
    // Overlay bars float over the content and add nothing.
    if (!overlay_) {
        const vec2 bars{vertical_bar_shown_ ? vertical_bar_thickness() : 0,
                        horizontal_bar_shown_ ? horizontal_bar_thickness() : 0};
        for (vec2* r : {&result.minimum, &result.preferred})
            *r = {r->x + bars.x, r->y + bars.y};
    }
    result.minimum = max_of(min_size, result.minimum);
    // The minimum wins over max_size: with a minimum width of 120 and a maximum of 100, the
    // preferred width is 120.
    result.preferred = max_of(
        result.minimum, {std::min(max_size.x, result.preferred.x), std::min(max_size.y, result.preferred.y)});
    // The content's own maximum is dropped for the default one, since the area can be larger than
    // what it shows.
    result.maximum = measure_result().maximum;
    return result;
}
