// Property and keyframed animations.
#include "ui/controls/tree/property_animation.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/registry/property.h"
#include "ui/controls/tree/control.h"

namespace {

double duration_for(const value& start, const value& target, float speed) {
    // Written as a negation so that NaN is caught along with zero and negative speeds.
    if (!(speed > 0))
        return 0;
    // A distance of 100 at a speed of 200 lasts 0.5. A result that is infinite or NaN becomes 0,
    // which makes the first advance set the target.
    const double duration = value_distance(start, target) / speed;
    return std::isfinite(duration) ? duration : 0;
}

} // namespace

property_animation::property_animation(double start_time, float speed, int interpolation,
                                       control& target_control, const property& target_property, value target)
    : start_time_(start_time), interpolation_(interpolation), control_(target_control),
      property_(target_property), start_value_(target_property.get_value(target_control)),
      target_value_(std::move(target)) {
    // Computed from the members, because the target parameter has already been moved from.
    duration_ = duration_for(start_value_, target_value_, speed);
}

substring property_animation::animated_property_name() const {
    return property_.property_name();
}

// Setting the property may start or cancel animations of this control, this one among them, so
// nothing of the animation is touched after the set.
bool property_animation::advance(double time) {
    // A time before the start counts as 0, so the start value is shown until then. A duration of 0
    // gives t = 0 and takes the branch below, which also keeps the division from being 0 / 0.
    const double t = std::clamp(time - start_time_, 0.0, duration_);
    if (t >= duration_) {
        // The end sets the target itself and not an interpolated value, so no rounding is left
        // over.
        property_.set_value(control_, target_value_);
        return false;
    }
    double f = t / duration_;
    // Slow at both ends: 0.25 becomes 2.5 * 0.0625 = 0.15625, while 0.5 stays 0.5.
    if (interpolation_ == smoothstep_interpolation)
        f = (3 - 2 * f) * f * f;
    property_.set_value(control_, value_interpolate(start_value_, target_value_, f));
    return true;
}

keyframed_property_animation::keyframed_property_animation(double start_time, double frame_time, bool loop,
                                                           std::vector<value> keyframes,
                                                           control& target_control,
                                                           const property& target_property)
    : start_time_(start_time), frame_time_(frame_time), loop_(loop), keyframes_(std::move(keyframes)),
      control_(target_control), property_(target_property) {}

substring keyframed_property_animation::animated_property_name() const {
    return property_.property_name();
}

// Shows one keyframe at a time, with no blending between them.
bool keyframed_property_animation::advance(double time) {
    if (keyframes_.empty())
        return false;
    const double n = static_cast<double>(keyframes_.size());
    if (!(frame_time_ > 0)) {
        property_.set_value(control_, keyframes_.back());
        return false;
    }
    const double t = time - start_time_;
    // Not started yet: the property is left alone and the animation waits.
    if (t < 0)
        return true;
    // With a frame time of 0.5, t = 1.75 gives frame 3. Given three keyframes, a loop is back at
    // keyframe 0, while without looping the animation ends on keyframe 2.
    const double frame = std::floor(t / frame_time_);
    // A frame time so small that the frame number overflows shows no frame: it ends like one of 0.
    if (!std::isfinite(frame) || (frame >= n && !loop_)) {
        // Only a constant is returned after the set, since the set may have ended this animation.
        property_.set_value(control_, keyframes_.back());
        return false;
    }
    // The remainder is taken before the cast, so even a huge frame number in a long loop becomes
    // an index below n.
    property_.set_value(control_, keyframes_[static_cast<size_t>(std::fmod(frame, n))]);
    return true;
}

bool keyframed_property_animation::same_as(const keyframed_property_animation& other) const {
    // Control and property are compared by address. The start time is left out, so two animations
    // that differ only in phase count as the same. Equal sizes are settled here, before the loop
    // indexes both lists.
    if (frame_time_ != other.frame_time_ || loop_ != other.loop_ || &control_ != &other.control_ ||
        &property_ != &other.property_ || keyframes_.size() != other.keyframes_.size())
        return false;
    for (size_t i = 0; i < keyframes_.size(); ++i) {
        if (!keyframes_[i].equals(other.keyframes_[i]))
            return false;
    }
    return true;
}
