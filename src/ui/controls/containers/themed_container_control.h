// A themed control with one child that fills its content area; in a native window the margins and
// the child's sizes are snapped to device pixels.
#pragma once

#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Main thread. The child is the first child.
class themed_container_control : public themed_control {
public:
    // "themed_container_control" (parent "themed_control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    measure_result measure(vec2 available) override;
    void on_layout() override;
    // As every container: lays out again and tells the parent.
    void child_measure_changed(control* child) override;
    void on_children_changed() override;

protected:
    ~themed_container_control() override = default;

    // The device scale the margins snap to, or 0 when the control is not in a native window.
    double margin_snap_scale() const;
};
