// A themed control that lays its children out in one line, left to right with a gap between
// neighbours and each centred vertically: its class record, spacing, measure and layout.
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
    // Drops the cached measure and lays out again.
    void on_children_changed() override;

    // Each child measured with the width the ones before it left; preferred: the widths with the
    // spacing between them, by the tallest child. Cached for the last available size.
    measure_result measure(vec2 available) override;
    // Left to right at their preferred widths (cut at the right edge), centred vertically on whole
    // device pixels.
    void on_layout() override;

protected:
    ~line_container_control() override = default;

    bool measure_cached_ = false;

private:
    double spacing_;
    vec2 measured_for_;
    measure_result measured_;
};
