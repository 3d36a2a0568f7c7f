// The lazily filled command list.
#include "ui/controls/commands/command_list.h"

#include <cstring>
#include <utility>

// Holds the factory until the first lookup, then searches the commands it made in order.
command_list::command_list(command_factory create_commands) : create_commands_(std::move(create_commands)) {}

command* command_list::find(substring name) {
    // Emptiness is the only sign of an unfilled list, so a factory that adds nothing runs again at
    // the next lookup.
    if (commands_.empty() && create_commands_)
        create_commands_(commands_);
    for (const std::unique_ptr<command>& c : commands_) {
        const char* own = c->name();
        if (own && substring(own, std::strlen(own)) == name)
            return c.get();
    }
    return nullptr;
}
