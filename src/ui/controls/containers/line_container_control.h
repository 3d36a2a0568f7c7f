// A themed control that lays its children out in a line with a gap between neighbours: here its
// class record and its spacing.
#pragma once

#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Main thread.
class line_container_control : public themed_control {
public:
    line_container_control();

    // "line_container_control" (parent "themed_control") with "spacing" (default 4, unscaled).
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // In device pixels.
    double get_spacing() const { return spacing_; }
    // Unscaled, not clamped. A change drops the cached measure, marks the layout and tells the parent.
    void set_spacing(double spacing);

    bool measure_cached() const { return measure_cached_; }
    // Drops the cached measure, then tells the parent.
    void child_measure_changed(control* child) override;

protected:
    ~line_container_control() override = default;

    bool measure_cached_ = false;

private:
    double spacing_;
};
