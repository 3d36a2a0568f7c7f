// Single-child containers.
#include "ui/controls/tree/basic_container_control.h"

// Links the first child with the parent: sizes are asked of the child, layout fills it, and
// changes are reported upward. Later children get no bounds here.
measure_result basic_container_control::measure(vec2 available) {
    return first_child() ? first_child()->measure(available) : control::measure(available);
}

void basic_container_control::on_layout() {
    if (first_child())
        first_child()->set_bounds(local_rect());
}

// Marks no layout here, since the child's rectangle follows this control's own bounds.
void basic_container_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void basic_container_control::on_children_changed() {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}
