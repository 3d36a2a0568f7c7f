// The rules every builder shares.
#include "ui/builders/protocol/control_builder.h"

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"

void basic_control_builder::update_basic(control& c) const {
    c.set_class(theme_class);
    if (visibility != visibility_unchanged)
        c.set_visible(visibility == visibility_shown);
}

control* create_or_update_child(control_builder* builder, control* existing) {
    if (!builder)
        return nullptr;
    if (!existing || !builder->can_update(existing))
        return builder->create();
    builder->update(*existing);
    return existing;
}

void add_and_focus_child(control& container, control* child) {
    if (!child)
        return;
    container.add_child(child);
    focus(*child, &container);
}

void reconcile_single_child(control& container, control_builder& builder, bool focus_new) {
    control* child = container.first_child();
    if (child && builder.can_update(child)) {
        builder.update(*child);
        return;
    }
    if (child)
        container.remove_child(child);
    control* made = builder.create();
    if (!made)
        return;
    if (focus_new)
        add_and_focus_child(container, made);
    else
        container.add_child(made);
}
