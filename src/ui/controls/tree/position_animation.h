// Moves a control along one axis through keyframes: rows sliding in, out and into place.
#pragma once

#include <cstdint>

#include "ui/controls/tree/control_animation.h"
#include "ui/controls/tree/keyframe_track.h"

class control;

class position_animation final : public control_animation {
public:
    // axis 0 horizontal ("position.x"), 1 vertical ("position.y"); smooth 1 eases with smoothstep.
    position_animation(control& target, int32_t axis, int32_t smooth = 1);

    substring animated_property_name() const override;
    // Moves the control to the value of the time keeping its size; false once past the last key.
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
