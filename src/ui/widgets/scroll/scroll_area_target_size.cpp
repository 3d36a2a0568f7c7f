// Animated changes of the content's size: the area shows the keyframes' sizes in turn instead of the
// content's own measure.
#include <algorithm>
#include <memory>

#include "ui/widgets/scroll/scroll_animation.h"
#include "ui/widgets/scroll/scroll_area_control.h"

// Plays a list of timed sizes by forcing the area's target size, overriding the content's measure
// until the last keyframe has passed. Each advance blends the two keyframes around the current
// time and hands the result to set_forced_target_size, which triggers layout through
// content_measure_changed. The override ends when the time runs out or the animation is destroyed,
// unless the animation was released from its area first.
void scroll_area_control::animate_target_size(const target_size_keyframe* keyframes, size_t count) {
    // The animation this one replaces must not clear the size stored below as it goes.
    release_target_size_animation();
    auto animation = std::make_unique<scroll_target_size_animation>(*this);
    // Shown from now on; the next layout picks it up.
    if (count > 0)
        forced_target_size_ = keyframes[0].size;
    for (size_t i = 0; i < count; ++i)
        animation->insert(keyframes[i]);
    add_animation(std::move(animation));
}

void scroll_area_control::cancel_target_size_animation() {
    cancel_animation(scroll_target_size_animation::name);
}

void scroll_area_control::set_forced_target_size(vec2 size) {
    // An unchanged size asks for no layout, which also makes clearing twice harmless: once at the
    // last keyframe and again in the destructor.
    if (size == forced_target_size_)
        return;
    forced_target_size_ = size;
    content_measure_changed();
}

void scroll_area_control::clear_forced_target_size() {
    set_forced_target_size(unset_size);
}

void scroll_area_control::release_target_size_animation() {
    if (auto* running =
            static_cast<scroll_target_size_animation*>(find_animation(scroll_target_size_animation::name)))
        running->release_area();
}

scroll_target_size_animation::~scroll_target_size_animation() {
    if (area_)
        area_->clear_forced_target_size();
}

void scroll_target_size_animation::insert(const target_size_keyframe& keyframe) {
    const auto at =
        std::lower_bound(keyframes_.begin(), keyframes_.end(), keyframe.time,
                         [](const target_size_keyframe& k, double time) { return k.time < time; });
    // Keeps times strictly ascending whatever the order of insertion; a later keyframe with the
    // same time replaces the size. advance relies on this order for its searches.
    if (at != keyframes_.end() && at->time == keyframe.time)
        at->size = keyframe.size;
    else
        keyframes_.insert(at, keyframe);
}

substring scroll_target_size_animation::animated_property_name() const {
    return substring(name);
}

bool scroll_target_size_animation::advance(double now) {
    if (keyframes_.empty() || !area_)
        return false;
    if (now >= keyframes_.back().time) {
        area_->clear_forced_target_size();
        return false;
    }
    // Before the first keyframe there is nothing to blend, but the animation has to stay alive.
    if (now < keyframes_.front().time)
        return true;
    const auto next =
        std::upper_bound(keyframes_.begin(), keyframes_.end(), now,
                         [](double time, const target_size_keyframe& k) { return time < k.time; });
    // The checks above put now at or after the first time and before the last, so both next and
    // its predecessor exist.
    const target_size_keyframe& b = *next;
    const target_size_keyframe& a = *(next - 1);
    double f = b.time == a.time ? 1 : (now - a.time) / (b.time - a.time);
    // Eases in and out: a quarter of the way from width 100 to 200, f becomes 0.15625 and the
    // width 115.625.
    f = (3 - 2 * f) * f * f;
    vec2 size = a.size;
    // Equal sizes skip the blend, whose rounding could otherwise cause needless layouts.
    if (!(a.size == b.size))
        size = {f * b.size.x + (1 - f) * a.size.x, f * b.size.y + (1 - f) * a.size.y};
    area_->set_forced_target_size(size);
    return true;
}
