// The base of single-child and hand-laid-out containers: it measures as its first child and gives
// that child its whole rectangle.
#pragma once

#include "ui/controls/tree/control.h"

class basic_container_control : public control {
public:
    measure_result measure(vec2 available) override;
    void on_layout() override;
    // Tells the parent only.
    void child_measure_changed(control*) override;
    // Lays out again, then tells the parent.
    void on_children_changed() override;
    bool needs_own_paint_scope() override { return false; }
};
