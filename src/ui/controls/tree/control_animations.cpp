// A control's running animations: at most one per property name, advanced by the window's timer.
#include <cstddef>

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

namespace {

bool names_property(const control_animation& a, substring name) {
    return a.animated_property_name() == name;
}

} // namespace

void control::add_animation(std::unique_ptr<control_animation> animation) {
    const substring name = animation->animated_property_name();
    for (size_t i = 0; i < animations_.size(); ++i) {
        if (names_property(*animations_[i], name)) {
            animations_[i] = std::move(animation);
            return;
        }
    }
    const bool was_empty = animations_.empty();
    animations_.push_back(std::move(animation));
    if (was_empty && window_)
        window_->add_animation(this);
}

void control::cancel_animation(substring property_name) {
    for (auto it = animations_.begin(), end = animations_.end(); !(it == end); ++it) {
        if (!names_property(**it, property_name))
            continue;
        std::unique_ptr<control_animation> cancelled = std::move(*it);
        animations_.erase(it);
        if (animations_.empty() && window_)
            window_->remove_animation(this);
        invalidate();
        return;
    }
}

control_animation* control::find_animation(substring property_name) {
    for (size_t i = 0; i < animations_.size(); ++i) {
        if (names_property(*animations_[i], property_name))
            return animations_[i].get();
    }
    return nullptr;
}

// An animation may replace or cancel animations of this control while it advances (its property's
// setter can start others); the walk keeps its place through the tracked iterators, and an animation
// replaced meanwhile is not the one erased.
bool control::advance_animations(double time) {
    if (animations_.empty())
        return false;
    SP<control> keep(this);
    invalidate();
    for (auto it = animations_.begin(), end = animations_.end(); !(it == end); ++it) {
        control_animation* current = it->get();
        if (!current || current->advance(time))
            continue;
        // Erased meanwhile, the walk stands one place back (before the first, -1).
        const std::ptrdiff_t at = it.position();
        if (at >= 0 && size_t(at) < animations_.size() && it->get() == current)
            animations_.erase(it);
    }
    return !animations_.empty();
}
