// The grid as themes see it: its four spacings are properties, and setting one lays the grid out
// again.
#pragma once

#include "ui/controls/containers/grid_container_control.h"

class control_class_info;

// Main thread.
class themed_grid_container_control : public grid_container_control {
public:
    using grid_container_control::grid_container_control;

    // "themed_grid_container_control" (parent "control"): "inside_spacing" (an alias of both inside
    // spacings), "inside_vspacing", "inside_hspacing", "outside_vspacing", "outside_hspacing".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // The value is UI-scaled first; a change marks the layout dirty and tells the parent.
    double set_inside_spacing(double v) override;
    double set_outside_spacing(double v) override;
    double set_inside_vspacing(double v) override;
    double set_inside_hspacing(double v) override;
    double set_outside_vspacing(double v) override;
    double set_outside_hspacing(double v) override;

    // Both inside spacings when they agree, otherwise 4.
    double inside_spacing() const;

private:
    // Stores the UI-scaled value in both fields (they may be one) when either differs.
    double store_pair(double& first, double& second, double v);
};
