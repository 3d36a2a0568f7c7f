/*
 * Keeps keyframes in time order and works out the value that applies at a given time, relying on
 * that order for its binary searches.
 */
#include "ui/controls/tree/keyframe_track.h"

#include <algorithm>

void keyframe_track::add_key(double time, double value) {
    // Finds the first later key, so keys of equal time stay in the order they were added.
    auto after = std::upper_bound(keys_.begin(), keys_.end(), time,
                                  [](double t, const keyframe& k) { return t < k.time; });
    keys_.insert(after, keyframe{time, value});
}

void keyframe_track::shift_values(double delta) {
    for (keyframe& k : keys_)
        k.value += delta;
}

keyframe_track::sample keyframe_track::at(double time, int32_t smooth) const {
    sample s;
    if (keys_.empty())
        return s;
    // Tested first, so that past this point a later key exists and keys_[i + 1] is valid.
    if (time >= keys_.back().time) {
        s.has_value = true;
        s.value = keys_.back().value;
        return s;
    }
    s.running = true;
    if (time < keys_.front().time)
        return s;
    // The segment t_i <= time < t_i+1; the last key's time is later than time, so one exists.
    size_t i = size_t(std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](double t, const keyframe& k) { return t < k.time; }) -
                      keys_.begin()) -
               1;
    const keyframe& a = keys_[i];
    const keyframe& b = keys_[i + 1];
    const double length = b.time - a.time;
    double e = length > 0 ? (time - a.time) / length : 1;
    // A quarter of the way, 0.25 becomes 0.0625 * 2.5 = 0.15625; between values 10 and 20 that
    // gives 11.5625 instead of 12.5.
    if (smooth == 1)
        e = e * e * (3 - 2 * e);
    s.has_value = true;
    s.value = a.value == b.value ? a.value : e * b.value + (1 - e) * a.value;
    return s;
}
