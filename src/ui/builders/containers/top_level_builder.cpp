// The wrapper a page owner reconciles.
#include "ui/builders/containers/top_level_builder.h"

#include "ui/builders/containers/top_level_control.h"
#include "ui/controls/tree/focus.h"

namespace {

// Making and updating share one path: the content is created or updated against the current child,
// and only a different control is installed and given focus, so an update in place doesn't move
// the focus.
void show_content(top_level_control& top, control_builder& content) {
    const SP<control> made = create_or_update_child(&content, top.content());
    if (made.get() == top.content())
        return;
    top.set_content(made.get());
    if (made)
        focus(*made, &top);
}

} // namespace

SP<control> top_level_builder::make() {
    SP<top_level_control> top(new top_level_control);
    show_content(*top, *content);
    return top;
}

void top_level_builder::update(control& existing) {
    show_content(static_cast<top_level_control&>(existing), *content);
}

bool top_level_builder::accepts(control* existing) {
    return dynamic_cast<top_level_control*>(existing) != nullptr;
}
