// The animations of a scroll area: the acceleration-limited motion of one axis towards a target,
// animated changes of the content's size, and the fading of overlay bars.
#pragma once

#include <functional>
#include <vector>

#include "ui/controls/tree/control_animation.h"
#include "ui/widgets/scroll/scroll_target.h"

class scroll_area_control;

// One axis ("scrollx" or "scrolly") moving to its target: it accelerates, then brakes so that it
// stops on the target, arriving in about 0.16 s whatever the distance at "scroll_speed" 1. Both axes
// of one scroll get the same distance, so they arrive together.
class scroll_animation final : public control_animation {
public:
    // apply sets the axis value (a std::function: one job per frame, given as a lambda); distance is
    // the whole scroll's (Euclidean) length.
    scroll_animation(const char* name, double now, double target, double distance, double start,
                     std::function<void(double)> apply);

    substring animated_property_name() const override;
    bool advance(double now) override;

    // A new target while moving: the speed carries over (negative when the direction turns), and the
    // limits never drop below the old ones, so the motion stays continuous.
    void retarget(double target, double distance, double current);

    double target() const { return target_; }
    double speed() const { return speed_; }

private:
    void aim(double target, double current);

    const char* name_;
    double last_time_;
    double acceleration_;
    double max_speed_;
    // Signed distance still to go: negative until arrival.
    double remaining_ = 0;
    // Towards the target; negative while moving away.
    double speed_ = 0;
    double target_ = 0;
    double direction_ = 1;
    std::function<void(double)> apply_;
};

// Steps the area's forced target size through keyframes with smoothstep easing; after the last one
// the content's own measure is used again.
class scroll_target_size_animation final : public control_animation {
public:
    static constexpr const char* name = "scroll_target_size";

    explicit scroll_target_size_animation(scroll_area_control& area) : area_(&area) {}
    // Clears the forced size of an area still there.
    ~scroll_target_size_animation() override;

    // In time order; a keyframe at an existing time replaces that one's size.
    void insert(const target_size_keyframe& keyframe);
    // The area is going away.
    void release_area() { area_ = nullptr; }

    substring animated_property_name() const override;
    bool advance(double now) override;

private:
    scroll_area_control* area_;
    std::vector<target_size_keyframe> keyframes_;
};

// Drives the overlay bars' opacity while they fade.
class opacity_animation final : public control_animation {
public:
    explicit opacity_animation(scroll_area_control& area) : area_(area) {}

    substring animated_property_name() const override;
    bool advance(double now) override;

private:
    scroll_area_control& area_;
};
