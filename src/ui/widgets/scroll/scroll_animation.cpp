// The motion of one scroll axis: accelerate, then brake in time to stop on the target.
#include "ui/widgets/scroll/scroll_animation.h"

#include <algorithm>

#include "ui/controls/theme/control_settings.h"

namespace {

// Per unit of the scroll's distance: the acceleration per second² (times "scroll_speed") and the
// speed limit per second.
constexpr double acceleration_per_distance = 150;
constexpr double max_speed_per_distance = 100;
// The braking look-ahead simulates in steps of this many per second.
constexpr double braking_steps_per_second = 60;

} // namespace

scroll_animation::scroll_animation(const char* name, double now, double target, double distance, double start,
                                   std::function<void(double)> apply)
    : name_(name), last_time_(now),
      acceleration_(acceleration_per_distance * distance * ui_control_settings.scroll_speed),
      max_speed_(max_speed_per_distance * distance), apply_(std::move(apply)) {
    aim(target, start);
}

void scroll_animation::aim(double target, double current) {
    target_ = target;
    direction_ = target > current ? 1 : -1;
    remaining_ = (current - target) * direction_;
}

void scroll_animation::retarget(double target, double distance, double current) {
    const double old_direction = direction_;
    aim(target, current);
    speed_ = speed_ / old_direction * direction_;
    acceleration_ =
        std::max(acceleration_, acceleration_per_distance * distance * ui_control_settings.scroll_speed);
    max_speed_ = std::max(max_speed_, max_speed_per_distance * distance);
}

substring scroll_animation::animated_property_name() const {
    return substring(name_);
}

bool scroll_animation::advance(double now) {
    const double dt = now - last_time_;
    last_time_ = now;
    const double step = acceleration_ * dt;
    if (speed_ <= 0) {
        speed_ = std::min(speed_ + step, max_speed_);
    } else {
        // Where would braking from now on stop? Short of the target: keep accelerating.
        double stop = remaining_;
        double v = speed_;
        const double braking = acceleration_ / braking_steps_per_second;
        while (v > 0 && braking > 0) {
            stop += v / braking_steps_per_second;
            v -= braking;
        }
        if (stop < 0)
            speed_ = std::min(speed_ + step, max_speed_);
        else if (speed_ > step)
            speed_ -= step;
        // A speed at or below one step is kept, so that the motion arrives.
    }
    remaining_ += dt * speed_;
    if (remaining_ >= 0) {
        remaining_ = 0;
        speed_ = 0;
    }
    apply_(target_ + remaining_ / direction_);
    return remaining_ < 0;
}
