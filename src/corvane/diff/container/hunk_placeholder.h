// Holds a hunk's place in the diff container's column until the container builds its box on demand:
// it takes the box's estimated height, so the scroll bar and the places of the boxes below stay near right,
// and asks the container for the real box when the keyboard focus reaches it.
#pragma once

#include "ui/controls/tree/control.h"

#include <cstddef>

// Main thread. Paints nothing: the container builds the real box before a layout shows it.
class hunk_placeholder : public control {
public:
    hunk_placeholder(size_t hunk_index, double height) : hunk_index_(hunk_index), height_(height) {}

    size_t hunk_index() const { return hunk_index_; }
    double height() const { return height_; }
    // The container, which sets it, tells itself of the change: it may set thousands at once.
    void set_estimated_height(double height) { height_ = height; }

    measure_result measure(vec2 available) override;
    // Tab navigation walks through the hunks the reader has not seen yet as well (a hunk that
    // showed nothing keeps no room and takes no focus).
    bool is_focusable() override { return height_ > 0; }
    // The container puts the real box in its place and moves the focus into it.
    void on_focus_gained() override;

protected:
    ~hunk_placeholder() override = default;

private:
    size_t hunk_index_;
    double height_;
};
