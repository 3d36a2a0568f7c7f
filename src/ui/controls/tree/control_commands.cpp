// The control's command map: built from create_commands on first lookup, owned by the control.
#include "ui/controls/commands/command_map.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_listener.h"

void control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    for_each_listener([&](control_listener& l) { l.create_commands(list); });
}

// The map is put in place, still empty, before create_commands runs, so a find_command made while
// the list is being filled searches that empty map instead of starting a second build.
void control::build_command_map() {
    command_map_.reset();
    command_map_ = std::make_unique<::command_map>();
    std::vector<std::unique_ptr<command>> list;
    create_commands(list);
    for (std::unique_ptr<command>& c : list)
        command_map_->insert(std::move(c));
}

// The next find_command builds the map again and asks the listeners anew.
void control::discard_commands() {
    command_map_.reset();
}

command* control::find_command(substring name) {
    if (!command_map_)
        build_command_map();
    return command_map_->find(name);
}

// False means the name is unknown or the command is disabled in this context; true says only that
// it ran.
bool control::run_command(substring name, const value& args, const context_variable_map& context) {
    command* c = find_command(name);
    if (!c || !c->is_enabled_in_context(args, context))
        return false;
    c->run(args, context);
    return true;
}
