// The synchronised scroll handler: its panes, measure and layout, and the two scroll faces.
#include "corvane/diff/scroll/synchronised_scroll_handler.h"

#include "platform/pixel_snap.h"

#include <algorithm>

// The body runs before panes_ is destroyed, so the raw target pointers are still valid here. A
// pane that someone else keeps alive is left without a pointer to this handler.
synchronised_scroll_handler::~synchronised_scroll_handler() {
    for (scroll_target* target : targets_)
        if (target)
            target->set_scroller(nullptr);
}

// Rounds to whole device pixels: at scale 2, 10.3 becomes 20.6, then 21, then 10.5. A scale that
// is not positive counts as 1.
double synchronised_scroll_handler::snap(double v) const {
    const double d = dpi_scale() > 0 ? dpi_scale() : 1;
    return snap_round(v * d) / d;
}

// The width is snapped on its own instead of the right edge, so it does not change by a pixel
// while scrolling. With 3 panes, 300 to 900 becomes 100 to 300.
rect synchronised_scroll_handler::to_pane(const rect& r) const {
    const double n = panes();
    const double x0 = snap(r.x0 / n);
    return {x0, r.y0, x0 + snap((r.x1 - r.x0) / n), r.y1};
}

void synchronised_scroll_handler::add_pane(control* pane) {
    if (!pane)
        return;
    // panes_ and targets_ run in parallel; a pane that is no scroll target leaves a null entry,
    // which the loops skip.
    panes_.emplace_back(pane);
    targets_.push_back(dynamic_cast<scroll_target*>(pane));
    add_child(pane);
    // Before the area has connected, set_scroller() does this for the panes added so far.
    if (outer_ && targets_.back())
        targets_.back()->set_scroller(this);
}

void synchronised_scroll_handler::replace_pane(size_t index, control* pane) {
    if (index >= panes_.size() || !pane || panes_[index].get() == pane)
        return;
    // Cut off first, so the old pane can no longer send requests here if it lives on elsewhere.
    if (targets_[index])
        targets_[index]->set_scroller(nullptr);
    // The list keeps the old pane alive until it is out of the tree.
    const SP<control> old = panes_[index];
    remove_child(old.get());
    panes_[index] = SP<control>(pane);
    targets_[index] = dynamic_cast<scroll_target*>(pane);
    add_child(pane);
    if (targets_[index])
        targets_[index]->set_scroller(this);
    mark_layout_dirty();
}

// Every pane counts as wide as the widest, because to_pane() later divides the area's width
// evenly: panes of 400 and 600 ask for 1200.
measure_result synchronised_scroll_handler::measure(vec2 available) {
    const double share = snap(available.x / panes());
    vec2 widest{0, 0};
    for (const SP<control>& pane : panes_) {
        const vec2 p = pane->measure({share, available.y}).preferred;
        widest.x = std::max(widest.x, p.x);
        widest.y = std::max(widest.y, p.y);
    }
    measure_result r;
    r.preferred = {widest.x * double(panes_.size()), widest.y};
    return r;
}

// This control is itself shifted by the full offset, so each pane is moved back by all but its 1/N
// share. With 2 panes, a viewport of 800 and an offset of 200, the slice is 400 and the panes span
// 100 to 600 and 500 to 1000. In the viewport that is -100 to 400 and 300 to 800: each has
// scrolled by 100, and the overlap is the second pane's scrolled-out part.
void synchronised_scroll_handler::on_layout() {
    const double n = panes();
    const double x0 = bounds().x0;
    const double slice = snap((visible_.x1 - visible_.x0) / n);
    const double h = height();
    for (size_t i = 0; i < panes_.size(); ++i) {
        const double left = double(i) * slice + snap((1 - 1 / n) * -x0);
        const double right = double(i + 1) * slice + snap(-x0);
        // A large positive x0 could put right before left; the max keeps the width from going
        // negative.
        panes_[i]->set_bounds({left, 0, std::max(left, right), h});
    }
}

// Panes are given this handler and not the area, so their requests pass through the scaling below.
// With a null area they stay connected and their requests are dropped.
void synchronised_scroll_handler::set_scroller(scroller* s) {
    outer_ = s;
    for (scroll_target* target : targets_)
        if (target)
            target->set_scroller(this);
}

// visible_ must be current before the next layout, which takes the slice width from it.
void synchronised_scroll_handler::set_visible_rect(const rect& visible, const rect& destination) {
    if (!(visible == visible_)) {
        visible_ = visible;
        mark_layout_dirty();
    }
    destination_ = destination;
    const rect pane_visible = to_pane(visible);
    const rect pane_destination = to_pane(destination);
    // Built from the snapped pane offset, so that dividing by N gives whole device pixels again:
    // at scale 1 with 3 panes, 100 becomes 33 per pane and a position of -99.
    set_position({-panes() * pane_visible.x0, bounds().y0});
    for (scroll_target* target : targets_)
        if (target)
            target->set_visible_rect(pane_visible, pane_destination);
}

// The area's own position is kept unrounded for scroll_position(); panes get the same snapped
// share as in to_pane().
void synchronised_scroll_handler::set_scroll_position(vec2 position) {
    position_ = position;
    for (scroll_target* target : targets_)
        if (target)
            target->set_scroll_position({snap(position.x / panes()), position.y});
}

// The last pane answers for all; without a target there the step is -1 in both directions.
vec2 synchronised_scroll_handler::line_step() {
    return !targets_.empty() && targets_.back() ? targets_.back()->line_step() : vec2{-1, -1};
}

// One pane that cannot scroll, or is no target, blocks it for all; with no panes the answer is
// true.
bool synchronised_scroll_handler::scrolls_horizontally() {
    return std::all_of(targets_.begin(), targets_.end(),
                       [](scroll_target* t) { return t && t->scrolls_horizontally(); });
}

bool synchronised_scroll_handler::has_light_background() {
    return !targets_.empty() && targets_.back() ? targets_.back()->has_light_background() : true;
}

bool synchronised_scroll_handler::background_color(rgba8& color) {
    return !targets_.empty() && targets_.back() && targets_.back()->background_color(color);
}

// The inverse of set_scroll_position(): with 2 panes, a request for 50 asks the area for 100,
// which returns to each pane as 50.
void synchronised_scroll_handler::scroll_to(vec2 offset, bool animate, bool clamp) {
    if (outer_)
        outer_->scroll_to({offset.x * panes(), offset.y}, animate, clamp);
}

void synchronised_scroll_handler::scroll_by(vec2 delta, bool animate, bool clamp) {
    if (outer_)
        outer_->scroll_by({delta.x * panes(), delta.y}, animate, clamp);
}

// Both x edges are scaled, so the width grows as well: 100 to 500 in any of 2 panes is 200 to 1000
// in the area.
void synchronised_scroll_handler::scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) {
    if (outer_)
        outer_->scroll_rect_into_view({r.x0 * panes(), r.y0, r.x1 * panes(), r.y1}, mode, animate, clamp);
}

void synchronised_scroll_handler::scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) {
    if (outer_)
        outer_->scroll_point_into_view({p.x * panes(), p.y}, mode, animate, clamp);
}

void synchronised_scroll_handler::refresh_bar_style() {
    if (outer_)
        outer_->refresh_bar_style();
}

void synchronised_scroll_handler::animate_target_size(const target_size_keyframe* keyframes, size_t count) {
    if (!outer_)
        return;
    // The keyframes belong to the caller and are const, so the widths are scaled in a copy.
    std::vector<target_size_keyframe> scaled(keyframes, keyframes + count);
    for (target_size_keyframe& k : scaled)
        k.size.x *= panes();
    outer_->animate_target_size(scaled.data(), scaled.size());
}

void synchronised_scroll_handler::cancel_target_size_animation() {
    if (outer_)
        outer_->cancel_target_size_animation();
}

void synchronised_scroll_handler::set_scroll_marks(std::vector<scroll_mark> marks) {
    if (outer_)
        outer_->set_scroll_marks(std::move(marks));
}
