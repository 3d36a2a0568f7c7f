// The themed grid's spacing properties and setters.
#include "ui/controls/containers/themed_grid_container_control.h"

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

using grid = themed_grid_container_control;

} // namespace

const control_class_info& themed_grid_container_control::class_record() {
    static const control_class_info record = [] {
        property_table t;
        // The alias writes both inside fields through set_inside_spacing and has no default of its
        // own; the four single spacings carry the defaults. The outside pair has no such alias, so
        // set_outside_spacing is not reachable as a property.
        register_property_alias<grid, double>(
            t, "inside_spacing", [](const grid& g) { return g.inside_spacing(); },
            [](grid& g, double v) { g.set_inside_spacing(v); });
        register_property<grid, double>(
            t, "inside_vspacing", [](const grid& g) { return g.inside_vspacing(); },
            [](grid& g, double v) { g.set_inside_vspacing(v); }, 4.0);
        register_property<grid, double>(
            t, "inside_hspacing", [](const grid& g) { return g.inside_hspacing(); },
            [](grid& g, double v) { g.set_inside_hspacing(v); }, 4.0);
        register_property<grid, double>(
            t, "outside_vspacing", [](const grid& g) { return g.outside_vspacing(); },
            [](grid& g, double v) { g.set_outside_vspacing(v); }, 4.0);
        register_property<grid, double>(
            t, "outside_hspacing", [](const grid& g) { return g.outside_hspacing(); },
            [](grid& g, double v) { g.set_outside_hspacing(v); }, 4.0);
        // The parent record is that of control, although the C++ base is grid_container_control,
        // so the record chain does not follow the inheritance here.
        return make_class_record("themed_grid_container_control", std::move(t), &control::class_record());
    }();
    return record;
}

const control_class_info& themed_grid_container_control::get_class_record() const {
    return class_record();
}

double themed_grid_container_control::inside_spacing() const {
    // Inside spacings of 8 and 8 read as 8, but 8 and 6 read as 4, which is neither of them.
    return inside_vspacing_ == inside_hspacing_ ? inside_vspacing_ : 4;
}

double themed_grid_container_control::store_pair(double& first, double& second, double v) {
    const double scaled = ui_scaled(v);
    // The fields hold scaled values, so the comparison comes after scaling. If v scales to 8 and
    // the fields are 8 and 6, both become 8 and the parent is told once; with 8 and 8 already
    // stored, nothing is marked.
    if (scaled != first || scaled != second) {
        first = second = scaled;
        mark_layout_dirty();
        if (parent())
            parent()->child_measure_changed(this);
    }
    // The scaled value is returned even when nothing changed.
    return scaled;
}

double themed_grid_container_control::set_inside_spacing(double v) {
    return store_pair(inside_vspacing_, inside_hspacing_, v);
}

double themed_grid_container_control::set_outside_spacing(double v) {
    return store_pair(outside_vspacing_, outside_hspacing_, v);
}

double themed_grid_container_control::set_inside_vspacing(double v) {
    // Passing one field as both references makes store_pair test and set that field alone, leaving
    // the horizontal spacing as it was.
    return store_pair(inside_vspacing_, inside_vspacing_, v);
}

double themed_grid_container_control::set_inside_hspacing(double v) {
    return store_pair(inside_hspacing_, inside_hspacing_, v);
}

double themed_grid_container_control::set_outside_vspacing(double v) {
    return store_pair(outside_vspacing_, outside_vspacing_, v);
}

double themed_grid_container_control::set_outside_hspacing(double v) {
    return store_pair(outside_hspacing_, outside_hspacing_, v);
}
