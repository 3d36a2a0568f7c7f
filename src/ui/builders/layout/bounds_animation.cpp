// Bounds animations and the rectangle helper of animated layouts.
#include "ui/builders/layout/bounds_animation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control.h"

namespace {

// Moves controls to new rectangles, either in one jump or as a short glide. animate_bounds makes
// the choice: for a glide it adds a two-keyframe animation to the control under the name "bounds",
// and each later call looks that name up to find the running one. The animation clock's time then
// goes to advance, which blends the two keyframes around it and sets the control's bounds until
// the last time is reached.
constexpr double glide_seconds = 0.067;

rect mix(const rect& a, const rect& b, double f) {
    return {a.x0 * (1 - f) + b.x0 * f, a.y0 * (1 - f) + b.y0 * f, a.x1 * (1 - f) + b.x1 * f,
            a.y1 * (1 - f) + b.y1 * f};
}

} // namespace

void bounds_animation::add_keyframe(double time, const rect& bounds) {
    auto at = std::upper_bound(keyframes_.begin(), keyframes_.end(), time,
                               [](double t, const keyframe& k) { return t < k.time; });
    keyframes_.insert(at, {time, bounds});
}

bool bounds_animation::advance(double time) {
    if (keyframes_.empty())
        return false;
    if (time >= keyframes_.back().time) {
        control_.set_bounds(keyframes_.back().bounds);
        return false;
    }
    // Before the first keyframe the animation stays alive but leaves the bounds alone.
    if (time < keyframes_.front().time)
        return true;
    // The checks above leave time between the first and last keyframes, so the search stops with a
    // keyframe still to follow and k + 1 is a valid index.
    size_t k = 0;
    while (k + 1 < keyframes_.size() && keyframes_[k + 1].time <= time)
        ++k;
    const keyframe& from = keyframes_[k];
    const keyframe& to = keyframes_[k + 1];
    double f = to.time == from.time ? 1 : (time - from.time) / (to.time - from.time);
    // Eases with zero slope at both ends: a quarter of the way in time, f = 0.25 becomes 0.15625,
    // while 0.5 stays 0.5.
    if (interpolation_ == 1)
        f = f * f * (3 - 2 * f);
    control_.set_bounds(mix(from.bounds, to.bounds, f));
    return true;
}

void animate_bounds(control& c, const rect& target) {
    const rect current = c.bounds();
    if (current == target) {
        c.cancel_animation("bounds");
        return;
    }
    const bool placed = current.x0 != 0 || current.y0 != 0 || current.x1 != 0 || current.y1 != 0;
    const bool moves = current.x0 != target.x0 || current.y0 != target.y0;
    if (placed && moves && current.x0 <= current.x1 && c.window()) {
        if (auto* running = dynamic_cast<bounds_animation*>(c.find_animation("bounds"))) {
            if (!running->keyframes().empty()) {
                // Only the destination changes. The end time stays, so a retargeted glide still
                // finishes 67 ms after it first began.
                running->keyframes().back().bounds = target;
                return;
            }
        }
        auto animation = std::make_unique<bounds_animation>(c, 1);
        const double now = animation_time();
        animation->add_keyframe(now, current);
        animation->add_keyframe(now + glide_seconds, target);
        c.add_animation(std::move(animation));
        return;
    }
    c.set_bounds(target);
    c.cancel_animation("bounds");
}

rect clip_rect_to_size(const rect& r, vec2 size) {
    rect out = r;
    // The size limit counts from the rounded edge: left 10.3, right 50 and a width of 30 give 11
    // to 41.
    out.x0 = std::ceil(out.x0);
    const rect limit{out.x0, out.y0, out.x0 + size.x, out.y0 + size.y};
    return {out.x0, out.y0, std::min(out.x1, limit.x1), std::min(out.y1, limit.y1)};
}
