// The gesture state machine: undecided until the touch moves past a threshold, then a drag along an
// enabled axis or a pan; a pan lifted fast enough goes on as a fling that approaches 0.8 times its
// speed in pixels with an exponential ease (time constant 0.2 s).
#include "ui/controls/input/gesture_recognizer.h"

#include <cmath>

namespace {

// Movement within this distance of the first sample is still a tap or long press.
constexpr double decision_threshold = 8;
constexpr double long_press_seconds = 0.5;
// The velocity of a lifted pan is measured over about this much of its end.
constexpr double velocity_window = 0.1;
// A pan lifted slower than this (pixels per second) ends where it is.
constexpr double fling_min_speed = 10;
constexpr double fling_distance_factor = 0.8;
constexpr double fling_time_constant = 0.2;
// A fling stops once it is this close to its total.
constexpr double fling_stop_distance = 5;

vec2 vec_minus(vec2 a, vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

double vec_length(vec2 v) {
    return std::hypot(v.x, v.y);
}

} // namespace

vec2 round_vec2(vec2 v) {
    return {std::round(v.x), std::round(v.y)};
}

gesture_output gesture_recognizer::add_sample(vec2 position, double time) {
    samples_.push_back({time, position});
    gesture_output out;
    const vec2 first = samples_.front().position;
    switch (state_) {
    case state_kind::undecided: {
        const bool one_axis = horizontal_drag != vertical_drag;
        const double threshold = tap_enabled || long_press_enabled || one_axis ? decision_threshold : 0;
        const vec2 moved = vec_minus(position, first);
        if (vec_length(moved) <= threshold)
            break;
        const bool horizontal = std::fabs(moved.x) > std::fabs(moved.y);
        if (horizontal ? horizontal_drag : vertical_drag) {
            state_ = state_kind::dragging;
            out.gestures.push_back({gesture_kind::drag, first, {}, position, gesture_begin});
        } else {
            state_ = state_kind::panning;
            out.gestures.push_back({gesture_kind::pan, first, moved, position, gesture_begin});
        }
        break;
    }
    case state_kind::panning:
        if (samples_.size() >= 2) {
            const vec2 previous = samples_[samples_.size() - 2].position;
            const uint32_t flags = samples_.size() == 2 ? uint32_t(gesture_begin) : 0u;
            out.gestures.push_back(
                {gesture_kind::pan, first, vec_minus(position, previous), position, flags});
        }
        break;
    case state_kind::flinging:
        // A finger on the screen stops the fling; the sample starts the new touch.
        state_ = state_kind::undecided;
        break;
    case state_kind::dragging:
        out.gestures.push_back({gesture_kind::drag, first, {}, position, 0});
        break;
    }
    return out;
}

gesture_output gesture_recognizer::release() {
    gesture_output out;
    if (samples_.empty())
        return out;
    const sample& first = samples_.front();
    const sample& last = samples_.back();
    switch (state_) {
    case state_kind::undecided:
        if (last.time - first.time >= long_press_seconds && long_press_enabled)
            out.gestures.push_back(
                {gesture_kind::long_press, first.position, {}, last.position, gesture_begin | gesture_end});
        else if (tap_enabled)
            out.gestures.push_back(
                {gesture_kind::tap, first.position, {}, last.position, gesture_begin | gesture_end});
        break;
    case state_kind::dragging:
        state_ = state_kind::undecided;
        out.gestures.push_back({gesture_kind::drag, first.position, {}, last.position, gesture_end});
        break;
    case state_kind::panning:
        out = release_pan();
        break;
    case state_kind::flinging:
        break;
    }
    samples_.clear();
    return out;
}

gesture_output gesture_recognizer::release_pan() {
    const sample& first = samples_.front();
    const sample& last = samples_.back();
    // The newest sample more than the window older than the last one, else the first.
    const sample* from = &first;
    for (size_t i = samples_.size(); i-- > 0;) {
        if (last.time - samples_[i].time > velocity_window) {
            from = &samples_[i];
            break;
        }
    }
    const double span = last.time - from->time;
    fling_origin_ = first.position;
    fling_offset_ = {0, 0};
    fling_start_time_ = last.time;
    gesture_output out;
    gesture final_pan{gesture_kind::pan, first.position, {0, 0}, last.position, 0};
    // Samples that span no time give no velocity: such a pan ends where it is instead of flinging
    // away at an infinite speed.
    const vec2 moved = vec_minus(last.position, from->position);
    velocity_ = span > 0 ? vec2{moved.x / span, moved.y / span} : vec2{0, 0};
    if (span > 0 && std::isfinite(velocity_.x) && std::isfinite(velocity_.y) &&
        vec_length(velocity_) > fling_min_speed) {
        state_ = state_kind::flinging;
        out.poll_again = true;
    } else {
        velocity_ = {0, 0};
        state_ = state_kind::undecided;
        final_pan.flags = gesture_end;
    }
    out.gestures.push_back(final_pan);
    return out;
}

void gesture_recognizer::forget_unfinished_touch() {
    samples_.clear();
    if (state_ == state_kind::panning || state_ == state_kind::dragging)
        state_ = state_kind::undecided;
}

gesture_output gesture_recognizer::poll(double time) {
    gesture_output out;
    if (state_ != state_kind::flinging)
        return out;
    const vec2 total = round_vec2({velocity_.x * fling_distance_factor, velocity_.y * fling_distance_factor});
    const double share = 1 - std::exp(-(time - fling_start_time_) / fling_time_constant);
    const vec2 current = round_vec2({share * total.x, share * total.y});
    const vec2 step = vec_minus(current, fling_offset_);
    out.poll_again = vec_length(vec_minus(total, fling_offset_)) > fling_stop_distance;
    if (std::isfinite(step.x) && std::isfinite(step.y)) {
        const uint32_t flags = gesture_fling | (out.poll_again ? 0u : uint32_t(gesture_end));
        out.gestures.push_back({gesture_kind::pan,
                                fling_origin_,
                                step,
                                {fling_origin_.x + current.x, fling_origin_.y + current.y},
                                flags});
    }
    fling_offset_ = current;
    // The fling has run out; the next touch starts afresh.
    if (!out.poll_again)
        state_ = state_kind::undecided;
    return out;
}
