// The plain single-child container.
#include "ui/builders/containers/basic_container_builder.h"

#include "ui/controls/tree/basic_container_control.h"

// Builds a plain container around one child: make creates the child and hands it to the container,
// while update reconciles the existing child with the current child builder.
SP<control> basic_container_builder::make() {
    SP<control> container(new basic_container_control);
    add_and_focus_child(*container, child->create().get());
    return container;
}

void basic_container_builder::update(control& existing) {
    reconcile_single_child(existing, *child);
}

bool basic_container_builder::accepts(control* existing) {
    return dynamic_cast<basic_container_control*>(existing) != nullptr;
}
