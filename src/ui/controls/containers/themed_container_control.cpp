// The themed single-child container.
#include "ui/controls/containers/themed_container_control.h"

#include "ui/controls/containers/container_insets.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/window.h"

// Measures and places the first child inside the content margin. measure and on_layout pass the
// same margin and snap scale to the inset helpers, so both work from the same insets. A change to
// the child or its size marks the layout dirty and goes on up to the parent.
const control_class_info& themed_container_control::class_record() {
    static const control_class_info record =
        make_class_record("themed_container_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& themed_container_control::get_class_record() const {
    return class_record();
}

double themed_container_control::margin_snap_scale() const {
    return window() && window()->native_window() ? dpi_scale() : 0;
}

measure_result themed_container_control::measure(vec2 available) {
    // Without a child the result is a default one, and the content margin adds nothing to it.
    if (!first_child())
        return {};
    return measure_inset(*first_child(), available, content_margin(), margin_snap_scale());
}

void themed_container_control::on_layout() {
    themed_control::on_layout();
    if (first_child())
        first_child()->set_bounds(inset_rect({width(), height()}, content_margin(), margin_snap_scale()));
}

void themed_container_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void themed_container_control::on_children_changed() {
    // Null is fine here because the override ignores its argument.
    child_measure_changed(nullptr);
}
