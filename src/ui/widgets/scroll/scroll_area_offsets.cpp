// The scroll area's offsets: clamping, moving the content, the visible rectangle it publishes,
// remembering pinned edges when the content changes, and bringing rectangles into view.
#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/scroll/scroll_clamp.h"
#include "ui/widgets/scroll/scroll_placement.h"

// Turns requested offsets into a moved content and a published visible rectangle. apply_offset is
// the centre: it snaps and clamps the offset, stores it on the target, places the content, then
// publishes the rectangle to the target and the subscribers. Requests to show a rectangle or point
// are converted to an offset and go through scroll_to. content_measure_changed notes which edges
// the view rests on while the old sizes are still in place, then asks for layout.
vec2 scroll_area_control::clamp_offset(vec2 p, clamp_mode mode) {
    scroll_limits limits;
    limits.current = scroll_offset(true);
    limits.viewport = viewport_size();
    limits.content = content_size_;
    limits.target = target_size_;
    const vec2 step = line_step();
    limits.margin = target_->overscroll_margin();
    // A negative margin stands for one line step on that axis: -1 with a step of 16 becomes 16.
    if (limits.margin.x < 0)
        limits.margin.x = step.x;
    if (limits.margin.y < 0)
        limits.margin.y = step.y;
    limits.before = target_->overscroll_before();
    limits.after = target_->overscroll_after();
    limits.keeps_overscroll = target_->keeps_overscroll();
    limits.horizontal = target_->scrolls_horizontally();
    limits.vertical = target_->scrolls_vertically();
    return clamp_scroll_offset(limits, p, mode == clamp_mode::elastic);
}

void scroll_area_control::place_content(rect r) {
    // Only the far edges are stretched, so the origin, which carries the offset, stays put. A
    // content 200 wide placed at 0 in a viewport 300 wide gets a right edge of 300.
    r.x1 = std::max(r.x1, viewport_->width());
    r.y1 = std::max(r.y1, viewport_->height());
    content_->set_bounds(r);
}

measure_result scroll_area_control::measure_content(vec2 offered) {
    measure_result m = content_->measure(offered);
    m.preferred.x += content_margin_.x0 + content_margin_.x1;
    m.preferred.y += content_margin_.y0 + content_margin_.y1;
    return m;
}

void scroll_area_control::content_measure_changed() {
    // Compares the old target size with the offset, so it must run before the new size is stored.
    // With a height of 500 in a viewport of 200, the bottom counts as reached from offset 299. The
    // top wins when both ends apply.
    const vec2 v = viewport_size();
    const vec2 o = scroll_offset(true);
    // A unit of tolerance at the bottom: a content that grows by less than a row while shown at
    // its end still counts as at the end.
    if (keep_top && o.y == 0)
        pinned_top_ = true;
    else if (keep_bottom && !(target_size_.y - v.y - 1 > o.y + 1e-10))
        pinned_bottom_ = true;
    // At offset 0 the left edge is showing, so a content that fits is not pinned to the right.
    if (keep_right && o.x != 0 && !(target_size_.x - v.x > o.x + 1e-10))
        pinned_right_ = true;
    // Within a layout pass the change is recorded as state 2 instead of dirtying the layout and
    // telling the parent.
    if (layout_pass_state_ != 0) {
        layout_pass_state_ = 2;
        return;
    }
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void scroll_area_control::apply_offset(vec2 p, bool clamp) {
    if (layout_pass_state_ == 0 && (layout_dirty() || descendant_layout_dirty()))
        update_layout();
    // NaN fails every ordered comparison and would slip through clamping, so the old offset is
    // kept.
    if (std::isnan(p.x) || std::isnan(p.y))
        return;
    const double s = dpi_scale();
    // Snapping comes before clamping, so rounding cannot push the offset past a limit.
    p = snap_point(s, p);
    p = clamp_offset(p, clamp ? clamp_mode::strict : clamp_mode::elastic);
    target_->set_scroll_position(p);

    // Whether a bar is needed depends on the offset being 0 (an area whose content fits shows its
    // bars only while pulled away from 0); a bar being dragged stays as it is.
    const vec2 old = scroll_offset(true);
    // Reaching, leaving or passing 0 counts: 0 to 5, 5 to 0 and -3 to 2 do, 5 to 8 does not.
    const auto crosses_axis = [](double from, double to) {
        return (from < 0 && to >= 0) || (from > 0 && to <= 0) || (from == 0 && to != 0);
    };
    const bool crosses = crosses_axis(old.x, p.x) || crosses_axis(old.y, p.y);
    const bool dragging =
        (vertical_bar_ && vertical_bar_->dragging) || (horizontal_bar_ && horizontal_bar_->dragging);
    if (crosses && !dragging)
        mark_layout_dirty();
    if (p == old)
        return;

    const rect& r = content_->bounds();
    // The content moves against the offset: a margin of 10 and an offset of 40 put its origin at
    // -30.
    const vec2 origin{content_margin_.x0 - p.x, content_margin_.y0 - p.y};
    place_content({origin.x, origin.y, origin.x + (r.x1 - r.x0), origin.y + (r.y1 - r.y0)});
    publish_visible_rect(p);

    // A content that changed its measure without saying so is noticed here.
    if (layout_dirty() || descendant_layout_dirty() || content_->layout_dirty() ||
        !(forced_target_size_ == unset_size))
        return;
    // Rebuilds the space left for the content by taking off the bars that use up room and the edge
    // parts, then measures again for comparison with the stored size.
    vec2 offered{width(), height()};
    if (!overlay_) {
        if (vertical_bar_shown_ && vertical_bar_)
            offered.x -= vertical_bar_->width();
        if (horizontal_bar_shown_ && horizontal_bar_)
            offered.y -= horizontal_bar_->height();
    }
    for (int edge = 0; edge < 4; ++edge) {
        if (control* part = parts_[edge].get()) {
            if (edge == scroll_edge_left || edge == scroll_edge_right)
                offered.x -= part->width();
            else
                offered.y -= part->height();
        }
    }
    // Bars and parts can take more than the whole area, so the offer stops at 0.
    const vec2 preferred = measure_content({std::max(0.0, offered.x), std::max(0.0, offered.y)}).preferred;
    // Rounds up to whole device pixels: 100.3 at scale 1.5 is 150.45 pixels, which becomes 151, or
    // about 100.67 units.
    const vec2 measured{std::ceil(preferred.x * s) / s, std::ceil(preferred.y * s) / s};
    if (!(measured == target_size_))
        content_measure_changed();
}

void scroll_area_control::publish_visible_rect(vec2 o1) {
    const double s = dpi_scale();
    const vec2 vs = viewport_size();
    // The rectangle is in the content's own coordinates and includes the margins. With offset 40,
    // viewport 200 and margins of 10 on both sides it runs from 30 to 250.
    const vec2 origin{o1.x - content_margin_.x0, o1.y - content_margin_.y0};
    const vec2 size{vs.x + content_margin_.x0 + content_margin_.x1,
                    vs.y + content_margin_.y0 + content_margin_.y1};
    visible_rect_ = {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    vec2 destination = origin;
    double t = 0;
    if (scroll_animation_target(0, t))
        destination.x = std::floor(t * s) / s;
    if (scroll_animation_target(1, t))
        destination.y = std::floor(t * s) / s;
    const rect destination_rect{destination.x, destination.y, destination.x + size.x, destination.y + size.y};
    target_->set_visible_rect(visible_rect_, destination_rect);
    // Layout that the new rectangle made necessary is finished before subscribers hear of it.
    if (content_->layout_dirty() || content_->descendant_layout_dirty())
        content_->update_layout();
    // Both the rectangle and the list are copied, since a callback may scroll again or change the
    // subscriptions during the loop.
    const rect visible = visible_rect_;
    for (subscriber* s : std::vector<subscriber*>(subscribers_))
        s->visible_rect_changed(visible);
}

void scroll_area_control::scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) {
    if (layout_pass_state_ == 0 && (layout_dirty() || descendant_layout_dirty()))
        update_layout();
    // Both edges shift by the near margin, which moves the rectangle into scroll coordinates
    // without resizing it: 50 to 80 with a margin of 10 becomes 60 to 90.
    r.x0 += content_margin_.x0;
    r.x1 += content_margin_.x0;
    r.y0 += content_margin_.y0;
    r.y1 += content_margin_.y0;
    const vec2 o = scroll_offset(false);
    const vec2 vp = viewport_size();
    const vec2 cs = content_size_;
    const vec2 step = line_step();
    const vec2 placed{place_on_axis(o.x, o.x + vp.x, r.x0, r.x1, step.x, cs.x, mode, clamp),
                      place_on_axis(o.y, o.y + vp.y, r.y0, r.y1, step.y, cs.y, mode, clamp)};
    scroll_to(placed, animate, clamp);
}

void scroll_area_control::scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) {
    scroll_rect_into_view({p.x, p.y, p.x, p.y}, mode, animate, clamp);
}
