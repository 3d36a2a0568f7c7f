// The line container's class record and spacing.
#include "ui/controls/containers/line_container_control.h"

#include "platform/window/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

property_table make_line_properties() {
    property_table table;
    // The default compares with the stored, scaled spacing: at other scales than 1 a new container
    // does not count as default.
    register_property<line_container_control, double>(
        table, "spacing", [](const line_container_control& c) { return c.get_spacing(); },
        [](line_container_control& c, double v) { c.set_spacing(v); }, 4.0);
    return table;
}

// Built during static initialisation, so the record exists before any control of the class.
[[maybe_unused]] const control_class_info& startup_record = line_container_control::class_record();

} // namespace

line_container_control::line_container_control() : spacing_(ui_scaled(4)) {}

const control_class_info& line_container_control::class_record() {
    static const control_class_info record =
        make_class_record("line_container_control", make_line_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& line_container_control::get_class_record() const {
    return class_record();
}

void line_container_control::set_spacing(double spacing) {
    const double scaled = ui_scaled(spacing);
    if (scaled == spacing_)
        return;
    spacing_ = scaled;
    measure_cached_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void line_container_control::child_measure_changed(control*) {
    measure_cached_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}
