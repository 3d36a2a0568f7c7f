// Moving a control to a new rectangle: animated over 67 ms when it is already placed.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/controls/tree/control_animation.h"

class control;

// Drives a control's bounds through keyframes (seconds of the animation clock).
class bounds_animation final : public control_animation {
public:
    struct keyframe {
        double time = 0;
        rect bounds;
    };

    // interpolation 1 eases in and out; any other value is linear.
    bounds_animation(control& c, int32_t interpolation) : control_(c), interpolation_(interpolation) {}

    // After the last keyframe whose time is not later, so equal times keep their order.
    void add_keyframe(double time, const rect& bounds);
    std::vector<keyframe>& keyframes() { return keyframes_; }

    substring animated_property_name() const override { return "bounds"; }
    bool advance(double time) override;

private:
    control& control_;
    int32_t interpolation_;
    std::vector<keyframe> keyframes_;
};

// Jumps when the control was never placed, only resized, or has no window; otherwise glides there,
// and a call while it glides retargets the running animation.
void animate_bounds(control& c, const rect& target);

// The rectangle with its left edge rounded up to a whole number, cut to at most size from its
// top-left corner.
rect clip_rect_to_size(const rect& r, vec2 size);
