// The split button's parts, minimum size, measure and layout.
#include "ui/widgets/buttons/split_button_control.h"

#include <algorithm>

#include "ui/controls/registry/property_kinds.h"

namespace {

property_table make_split_button_properties() {
    property_table table;
    register_property<split_button_control, vec2>(
        table, "min_size", [](const split_button_control& c) { return c.min_size(); },
        [](split_button_control& c, vec2 v) { c.set_min_size(v); }, vec2{0, 0});
    return table;
}

} // namespace

const control_class_info& split_button_control::class_record() {
    static const control_class_info record =
        make_class_record("split_button_control", make_split_button_properties(), &control::class_record());
    return record;
}

const control_class_info& split_button_control::get_class_record() const {
    return class_record();
}

void split_button_control::replace_part(SP<control>& field, control* part) {
    // A part may have been moved to another parent since it was set; it is then left there and
    // only the reference is dropped. Null empties the slot.
    if (field && field->parent() == this)
        remove_child(field.get());
    field = part;
    if (part)
        add_child(part);
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void split_button_control::set_main_part(control* part) {
    replace_part(main_, part);
}

void split_button_control::set_side_part(control* part) {
    replace_part(side_, part);
}

void split_button_control::set_min_size(vec2 size) {
    set_scaled_measure_input(min_size_, size);
}

measure_result split_button_control::measure(vec2 available) {
    measure_result result;
    // Both parts are needed: with either missing, the button measures as a default result and
    // on_layout places nothing.
    if (!main_ || !side_)
        return result;
    const measure_result m = main_->measure(available);
    const measure_result s = side_->measure(available);
    // Widths add up and the taller part sets the height. Parts of 60 by 20 and 20 by 24 with a
    // min_size of 100 by 22 give 100 by 24.
    const vec2 size{std::max(m.minimum.x + s.minimum.x, min_size_.x),
                    std::max(std::max(m.minimum.y, s.minimum.y), min_size_.y)};
    result.minimum = result.preferred = size;
    return result;
}

void split_button_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void split_button_control::on_layout() {
    if (!main_ || !side_)
        return;
    const vec2 size{width(), height()};
    const measure_result m = main_->measure(size);
    const measure_result s = side_->measure(size);
    double main_width = m.minimum.x;
    const double side_width = s.minimum.x;
    const double h = std::max(m.minimum.y, s.minimum.y);
    // Width that min_size asks for beyond the two parts goes to the main part, and the side part
    // keeps its minimum. In the example from measure, the main part grows from 60 to 80 and the
    // side part covers 80 to 100.
    if (min_size_.x > main_width + side_width)
        main_width = min_size_.x - side_width;
    main_->set_bounds({0, 0, main_width, h});
    side_->set_bounds({main_width, 0, main_width + side_width, h});
}
