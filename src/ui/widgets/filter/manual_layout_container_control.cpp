// Manual-layout containers: their two lengths and what they pass up.
#include "ui/widgets/filter/manual_layout_container_control.h"

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

// Holds two scaled lengths for whichever owner places the children, and passes size changes up the
// tree. The setters, also reached through the property table, take unscaled values and meet in
// set_length; changed children and scale changes meet in child_measure_changed, which reports this
// container, not the child, to the parent.
property_table make_manual_layout_properties() {
    using box = manual_layout_container_control;
    property_table table;
    // The default is unscaled, as set_indent expects, and matches the 4 that the constructor
    // scales.
    register_property<box, double>(
        table, "indent", [](const box& b) { return b.indent(); }, [](box& b, double v) { b.set_indent(v); },
        4.0);
    register_property<box, double>(
        table, "spacing", [](const box& b) { return b.spacing(); },
        [](box& b, double v) { b.set_spacing(v); }, 2.0);
    return table;
}

} // namespace

manual_layout_container_control::manual_layout_container_control()
    : indent_(ui_scaled(4)), spacing_(ui_scaled(2)) {}

const control_class_info& manual_layout_container_control::class_record() {
    static const control_class_info record =
        make_class_record("manual_layout_container_control", make_manual_layout_properties(),
                          &themed_container_control::class_record());
    return record;
}

const control_class_info& manual_layout_container_control::get_class_record() const {
    return class_record();
}

void manual_layout_container_control::set_indent(double indent) {
    set_length(indent_, indent);
}

void manual_layout_container_control::set_spacing(double spacing) {
    set_length(spacing_, spacing);
}

void manual_layout_container_control::set_length(double& field, double value) {
    const double scaled = ui_scaled(value);
    // Scaled is compared with scaled, so setting the same value again at the same scale causes
    // neither a repaint nor a new measuring.
    if (scaled == field)
        return;
    field = scaled;
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

void manual_layout_container_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void manual_layout_container_control::on_children_changed() {
    mark_layout_dirty();
    // The argument goes unused, so null is enough here.
    child_measure_changed(nullptr);
}

void manual_layout_container_control::on_scale_changed() {
    child_measure_changed(nullptr);
}
