// A list of (time, value) keyframes with linear or smoothstep interpolation between them: the
// shared core of the position and size animations.
#pragma once

#include <cstdint>
#include <vector>

struct keyframe {
    double time = 0;
    double value = 0;
};

class keyframe_track {
public:
    // Inserted after the last keyframe whose time is not later, so the list stays in time order.
    void add_key(double time, double value);
    const std::vector<keyframe>& keys() const { return keys_; }
    std::vector<keyframe>& keys() { return keys_; }
    bool empty() const { return keys_.empty(); }
    // The value of the last keyframe; 0 without any.
    double end_value() const { return keys_.empty() ? 0 : keys_.back().value; }
    // Adds delta to every keyframe's value.
    void shift_values(double delta);

    // What to apply at a time: has_value false before the first keyframe (or with none); running
    // false once the time reached the last keyframe (or with none).
    struct sample {
        bool has_value = false;
        double value = 0;
        bool running = false;
    };
    // smooth 1 eases each segment with smoothstep, anything else is linear.
    sample at(double time, int32_t smooth) const;

private:
    std::vector<keyframe> keys_;
};
