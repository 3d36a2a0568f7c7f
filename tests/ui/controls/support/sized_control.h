// A leaf with fixed measured sizes for layout tests; remembers what it was offered and can tell its
// parent that its needs changed (a probe_control parent counts it).
#pragma once

#include <limits>
#include <vector>

#include "ui/controls/tree/control.h"

class sized_control : public control {
public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    explicit sized_control(vec2 minimum, vec2 preferred, vec2 maximum = {unbounded, unbounded})
        : sizes{minimum, maximum, preferred} {}

    measure_result sizes;
    std::vector<vec2> offers;
    bool focusable = false;

    bool is_focusable() override { return focusable; }

    measure_result measure(vec2 offered) override {
        offers.push_back(offered);
        return sizes;
    }
    void resize(vec2 minimum, vec2 preferred) {
        sizes.minimum = minimum;
        sizes.preferred = preferred;
        if (parent())
            parent()->child_measure_changed(this);
    }
};

inline SP<sized_control> sized(vec2 minimum, vec2 preferred,
                               vec2 maximum = {sized_control::unbounded, sized_control::unbounded}) {
    return SP<sized_control>(new sized_control(minimum, preferred, maximum));
}
