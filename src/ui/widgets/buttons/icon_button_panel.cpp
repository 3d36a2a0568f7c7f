// The icon button panel's record and spacing.
#include "ui/widgets/buttons/icon_button_panel.h"

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

property_table make_panel_properties() {
    property_table table;
    // The setter scales what it is given and the getter returns the scaled value, so the two
    // differ whenever the UI scale is not 1.
    register_property<icon_button_panel, double>(
        table, "spacing", [](const icon_button_panel& p) { return p.spacing(); },
        [](icon_button_panel& p, double spacing) { p.set_spacing(spacing); }, 0.0);
    return table;
}

} // namespace

const control_class_info& icon_button_panel::class_record() {
    static const control_class_info record =
        make_class_record("icon_button_panel", make_panel_properties(), &control::class_record());
    return record;
}

const control_class_info& icon_button_panel::get_class_record() const {
    return class_record();
}

void icon_button_panel::set_spacing(double spacing) {
    // Scaled before the comparison because spacing_ holds scaled units. The new value is stored
    // before the parent is told, so a parent that measures at once already sees it.
    const double scaled = ui_scaled(spacing);
    if (scaled == spacing_)
        return;
    spacing_ = scaled;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}
