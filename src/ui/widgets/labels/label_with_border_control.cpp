// Bordered labels: their property class and setters.
#include "ui/widgets/labels/label_with_border_control.h"

#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/themed/themed_control.h"

namespace {

property_table make_border_properties() {
    property_table table;
    register_property<label_with_border_control, rgba8>(
        table, "border_color", [](const label_with_border_control& l) { return l.border_color(); },
        [](label_with_border_control& l, rgba8 c) { l.set_border_color(c); }, rgba8{0});
    register_property<label_with_border_control, rgba8>(
        table, "background_color", [](const label_with_border_control& l) { return l.background_color(); },
        [](label_with_border_control& l, rgba8 c) { l.set_background_color(c); }, rgba8{0});
    register_property<label_with_border_control, rect>(
        table, "content_margin", [](const label_with_border_control& l) { return l.content_margin(); },
        [](label_with_border_control& l, rect r) { l.set_content_margin(r); }, rect{4, 4, 4, 4});
    register_property<label_with_border_control, rect>(
        table, "border_width", [](const label_with_border_control& l) { return l.border_width(); },
        [](label_with_border_control& l, rect r) { l.set_border_width(r); }, rect{1, 1, 1, 1});
    register_property<label_with_border_control, rect>(
        table, "border_radius", [](const label_with_border_control& l) { return l.border_radius(); },
        [](label_with_border_control& l, rect r) { l.set_border_radius(r); }, rect{3, 3, 3, 3});
    return table;
}

} // namespace

label_with_border_control::label_with_border_control()
    : label_control(std::string()), content_margin_(rect_to_device_pixels({4, 4, 4, 4})),
      border_width_(rect_to_device_pixels({1, 1, 1, 1})),
      border_radius_(rect_to_device_pixels({3, 3, 3, 3})) {}

const control_class_info& label_with_border_control::class_record() {
    static const control_class_info record = make_class_record(
        "label_with_border_control", make_border_properties(), &label_control::class_record());
    return record;
}

const control_class_info& label_with_border_control::get_class_record() const {
    return class_record();
}

void label_with_border_control::set_visible_color(rgba8& field, rgba8 color) {
    if (color == field)
        return;
    const bool room_changed = (field.alpha() == 0) != (color.alpha() == 0);
    field = color;
    invalidate();
    if (room_changed && parent())
        parent()->child_measure_changed(this);
}

void label_with_border_control::set_device_rect(rect& field, const rect& value) {
    const rect device = rect_to_device_pixels(value);
    if (device == field)
        return;
    field = device;
    if (parent())
        parent()->child_measure_changed(this);
}

void label_with_border_control::set_border_color(rgba8 color) {
    set_visible_color(border_color_, color);
}

void label_with_border_control::set_background_color(rgba8 color) {
    set_visible_color(background_color_, color);
}

void label_with_border_control::set_content_margin(const rect& margin) {
    set_device_rect(content_margin_, margin);
}

void label_with_border_control::set_border_width(const rect& width) {
    set_device_rect(border_width_, width);
}

void label_with_border_control::set_border_radius(const rect& radius) {
    set_device_rect(border_radius_, radius);
}
