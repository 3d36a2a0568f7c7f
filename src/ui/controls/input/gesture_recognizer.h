// Turns the samples of one touch into taps, long presses, drags and pans, with a fling that decays
// after a fast pan, so that controls written for the mouse can be driven by a finger.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

enum class gesture_kind : int32_t { tap = 0, long_press = 1, drag = 2, pan = 3 };

enum : uint32_t {
    gesture_begin = 0x1,
    gesture_end = 0x2,
    gesture_fling = 0x4,
};

struct gesture {
    gesture_kind kind = gesture_kind::tap;
    vec2 start_position;
    // Pans only: the movement since the previous pan step.
    vec2 delta;
    vec2 position;
    uint32_t flags = 0;
};

struct gesture_output {
    std::vector<gesture> gestures;
    // A fling goes on: poll again in a frame's time.
    bool poll_again = false;
};

// Each coordinate to the nearest integer, halves away from zero.
vec2 round_vec2(vec2 v);

// Main thread. Times are seconds of one monotonic clock; positions are window units.
class gesture_recognizer {
public:
    enum class state_kind : int32_t { undecided = 0, panning = 1, flinging = 2, dragging = 3 };

    gesture_recognizer() = default;
    gesture_recognizer(bool tap, bool long_press, bool horizontal, bool vertical)
        : tap_enabled(tap), long_press_enabled(long_press), horizontal_drag(horizontal),
          vertical_drag(vertical) {}

    // A new position of the touch.
    gesture_output add_sample(vec2 position, double time);
    // The touch was lifted.
    gesture_output release();
    // Advances a fling; empty unless one runs.
    gesture_output poll(double time);
    // A new touch begins while samples of an older one remain, whose lift went elsewhere (a drag the
    // window started took the rest of it): those samples go, and a pan or drag of theirs with them.
    void forget_unfinished_touch();

    state_kind state() const { return state_; }
    vec2 velocity() const { return velocity_; }

    bool tap_enabled = true;
    bool long_press_enabled = true;
    // A move mostly along an axis whose flag is on starts a drag instead of a pan.
    bool horizontal_drag = false;
    bool vertical_drag = false;

private:
    struct sample {
        double time;
        vec2 position;
    };

    gesture_output release_pan();

    std::vector<sample> samples_;
    state_kind state_ = state_kind::undecided;
    // Pixels per second.
    vec2 velocity_;
    // The first position of the pan that started the fling.
    vec2 fling_origin_;
    // What the fling has reported so far.
    vec2 fling_offset_;
    // The time of that pan's last sample.
    double fling_start_time_ = 0;
};
