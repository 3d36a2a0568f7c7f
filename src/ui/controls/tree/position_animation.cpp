/*
 * Samples a keyframe track at each tick and moves the control along one axis, leaving its other
 * coordinate as it currently stands.
 */
#include "ui/controls/tree/position_animation.h"

#include "ui/controls/tree/control.h"

position_animation::position_animation(control& target, int32_t axis, int32_t smooth)
    : control_(target), axis_(axis), smooth_(smooth) {}

substring position_animation::animated_property_name() const {
    return axis_ == 1 ? substring("position.y") : substring("position.x");
}

bool position_animation::advance(double time) {
    const keyframe_track::sample s = track_.at(time, smooth_);
    // Before the first key there is no value: the control stays put while the animation keeps
    // running.
    if (s.has_value) {
        const rect& b = control_.bounds();
        control_.set_position(axis_ == 1 ? vec2{b.x0, s.value} : vec2{s.value, b.y0});
    }
    return s.running;
}
