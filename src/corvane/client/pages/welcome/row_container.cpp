// Stacking children with a spacing, and bringing them up to date with the keyed reconcile.
#include "corvane/client/pages/welcome/row_container.h"

#include "platform/pixel_snap.h"
#include "ui/controls/registry/control_class_info.h"

#include <algorithm>
#include <limits>

const control_class_info& row_container_control::class_record() {
    // Built once, on the first call, and linked to the base class's record.
    static const control_class_info record =
        make_class_record("row_container_control", property_table(), &control::class_record());
    return record;
}

const control_class_info& row_container_control::get_class_record() const {
    return class_record();
}

void row_container_control::set_spacing(double spacing) {
    // The builder sets the spacing on every update, so an unchanged value must not discard the
    // measurement or dirty the layout.
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    forget_measure();
    mark_layout_dirty();
}

void row_container_control::forget_measure() {
    measured_ = false;
}

// With spacing 4, an offer 200 wide and children of 50 by 20 and 80 by 30, each child is offered
// 192. The height is 4 + 24 + 34 = 62 and the width 80 + 8 = 88.
measure_result row_container_control::measure(vec2 available) {
    if (measured_ && measured_for_.x == available.x && measured_for_.y == available.y)
        return measurement_;
    const double p = spacing_;
    double width = 0;
    // Starts with the gap above the first child; each child then adds the gap below itself. With
    // no children the height is one spacing.
    double height = p;
    double left = available.y - p;
    for (control* child = first_child(); child; child = child->next_sibling()) {
        const vec2 natural = child->measure({available.x - 2 * p, left}).preferred;
        width = std::max(width, natural.x);
        height += natural.y + p;
        left -= natural.y + p;
    }
    const double unbounded = std::numeric_limits<double>::infinity();
    measurement_ = measure_result{{0, 0}, {unbounded, unbounded}, {width + 2 * p, height}};
    measured_for_ = available;
    measured_ = true;
    return measurement_;
}

// Places the same two children at tops 4 and 28, since 4 + 20 + 4 = 28. Each takes its preferred
// height but the full inner width.
void row_container_control::on_layout() {
    const double p = spacing_;
    const double w = width();
    double top = p;
    for (control* child = first_child(); child; child = child->next_sibling()) {
        const double h = child->measure({w - 2 * p, height()}).preferred.y;
        child->set_bounds({p, top, w - p, top + h});
        top += h + p;
    }
}

void row_container_control::child_measure_changed(control*) {
    forget_measure();
    mark_layout_dirty();
    // This control's preferred size depends on its children, so the parent has to hear of the
    // change too.
    if (parent())
        parent()->child_measure_changed(this);
}

void row_container_control::on_children_changed() {
    forget_measure();
    mark_layout_dirty();
}

SP<control> row_container_builder::make() {
    SP<row_container_control> made(new row_container_control);
    made->set_spacing(ui_scaled(4));
    // Sets the builder's own spacing over the initial one and adds the children, by the same path
    // as a later update.
    update(*made);
    return made;
}

void row_container_builder::update(control& existing) {
    // The unchecked cast relies on accepts having approved the control.
    auto& container = static_cast<row_container_control&>(existing);
    container.set_spacing(ui_scaled(spacing));
    reconcile_children(container, children);
}

bool row_container_builder::accepts(control* existing) {
    return dynamic_cast<row_container_control*>(existing) != nullptr;
}
