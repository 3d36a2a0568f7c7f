// A themed container that carries the indent and spacing values of a filter row; the row itself
// places its children.
#pragma once

#include "ui/controls/containers/themed_container_control.h"

class control_class_info;

// Main thread.
class manual_layout_container_control : public themed_container_control {
public:
    manual_layout_container_control();

    // "manual_layout_container_control" (parent "themed_container_control"): "indent", "spacing".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    double indent() const { return indent_; }
    double spacing() const { return spacing_; }
    // Both take unscaled lengths and store them scaled.
    void set_indent(double indent);
    void set_spacing(double spacing);

    // The owner places the children.
    void on_layout() override {}
    void child_measure_changed(control* child) override;
    void on_children_changed() override;
    void on_scale_changed() override;

protected:
    ~manual_layout_container_control() override = default;

private:
    void set_length(double& field, double value);

    double indent_;
    double spacing_;
};
