/*
 * Samples a keyframe track at the given time, writes the result into the control's bounds as a
 * width or height, and tells the caller whether the track is still running.
 */
#include "ui/controls/tree/size_animation.h"

#include "ui/controls/tree/control.h"

size_animation::size_animation(control& target, int32_t axis, int32_t smooth)
    : control_(target), axis_(axis), smooth_(smooth) {}

substring size_animation::animated_property_name() const {
    return axis_ == 1 ? substring("size.height") : substring("size.width");
}

bool size_animation::advance(double time) {
    const keyframe_track::sample s = track_.at(time, smooth_);
    // Without a sample the bounds stay untouched.
    if (s.has_value) {
        rect b = control_.bounds();
        if (axis_ == 1)
            b.y1 = b.y0 + s.value;
        else
            b.x1 = b.x0 + s.value;
        control_.set_bounds(b);
    }
    return s.running;
}
