// The two general animations of a named property: towards a target at a speed, or through a list
// of keyframes at a fixed frame time. Themes start both from animated and keyframed rule values.
#pragma once

#include <vector>

#include "core/json/json_value.h"
#include "ui/controls/tree/control_animation.h"

class control;
class property;

// The two interpolations: anything but smoothstep is linear.
inline constexpr int linear_interpolation = 0;
inline constexpr int smoothstep_interpolation = 1;

class property_animation final : public control_animation {
public:
    // Starts from the property's current value. The duration is the distance to the target over the
    // speed; a speed of 0 or below (or NaN) would never end, so such an animation sets the target at
    // its first advance.
    property_animation(double start_time, float speed, int interpolation, control& target_control,
                       const property& target_property, value target);

    substring animated_property_name() const override;
    bool advance(double time) override;

    double duration() const { return duration_; }
    const value& target_value() const { return target_value_; }

private:
    double start_time_;
    double duration_;
    int interpolation_;
    control& control_;
    const property& property_;
    value start_value_;
    value target_value_;
};

class keyframed_property_animation final : public control_animation {
public:
    // A frame time of 0 or below (or NaN, or so small that the frame number overflows) shows the
    // last keyframe at the first advance and ends.
    keyframed_property_animation(double start_time, double frame_time, bool loop,
                                 std::vector<value> keyframes, control& target_control,
                                 const property& target_property);

    substring animated_property_name() const override;
    bool advance(double time) override;

    // Same frame time, loop flag, keyframes, control and property: a theme applying the same value
    // again keeps the running animation and its phase.
    bool same_as(const keyframed_property_animation& other) const;

private:
    double start_time_;
    double frame_time_;
    bool loop_;
    std::vector<value> keyframes_;
    control& control_;
    const property& property_;
};
