// The command container: the page's commands join the control's own.
#include "ui/builders/containers/command_container_builder.h"

#include "ui/controls/commands/command.h"

// Lets a page add commands to a container's own, which are listed first; an empty function adds
// none.
void command_container_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    basic_container_control::create_commands(list);
    if (add_)
        add_(&list);
}

SP<control> command_container_builder::make() {
    SP<command_container_control> made = make_sp<command_container_control>(add_commands);
    // The new container gets its child through the same reconcile as later updates, and a null
    // child builder leaves it without one.
    update(*made);
    return made;
}

void command_container_builder::update(control& existing) {
    if (child)
        reconcile_single_child(existing, *child);
}

bool command_container_builder::accepts(control* existing) {
    return dynamic_cast<command_container_control*>(existing) != nullptr;
}
