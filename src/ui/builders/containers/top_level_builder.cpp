// The wrapper a page owner reconciles.
#include "ui/builders/containers/top_level_builder.h"

#include "ui/builders/containers/top_level_control.h"
#include "ui/controls/tree/focus.h"

namespace {

void show_new_content(top_level_control& top, control_builder& content) {
    control* made = content.create();
    top.set_content(made);
    if (made)
        focus(*made, &top);
}

} // namespace

control* top_level_builder::create() {
    auto* top = new top_level_control;
    show_new_content(*top, *content);
    return top;
}

void top_level_builder::update(control& existing) {
    auto& top = static_cast<top_level_control&>(existing);
    control* current = top.content();
    if (current && content->can_update(current)) {
        content->update(*current);
        return;
    }
    show_new_content(top, *content);
}

bool top_level_builder::can_update(control* existing) {
    return dynamic_cast<top_level_control*>(existing) != nullptr;
}

control* reconcile_root(top_level_builder& builder, control* root) {
    if (root && builder.can_update(root)) {
        builder.update(*root);
        return root;
    }
    return builder.create();
}
