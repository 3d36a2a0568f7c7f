// Resizes a control along one axis through keyframes, keeping its top-left corner.
#pragma once

#include <cstdint>

#include "ui/controls/tree/control_animation.h"
#include "ui/controls/tree/keyframe_track.h"

class control;

class size_animation final : public control_animation {
public:
    // axis 0 the width ("size.width"), 1 the height ("size.height"); smooth 1 eases with smoothstep.
    size_animation(control& target, int32_t axis, int32_t smooth = 1);

    substring animated_property_name() const override;
    bool advance(double time) override;

    void add_key(double time, double value) { track_.add_key(time, value); }
    keyframe_track& track() { return track_; }
    const keyframe_track& track() const { return track_; }
    int32_t axis() const { return axis_; }

private:
    control& control_;
    int32_t axis_;
    int32_t smooth_;
    keyframe_track track_;
};
