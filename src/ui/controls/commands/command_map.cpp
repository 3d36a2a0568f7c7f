// The owning name table of a control's commands.
#include "ui/controls/commands/command_map.h"

#include <cstring>
#include <utility>

void command_map::insert(std::unique_ptr<command> c) {
    const char* name = c->name();
    if (!name || !*name)
        return;
    const substring key(name, std::strlen(name));
    if (auto* held = table_.probe(key); held && !text_key_traits::is_empty(held->key)) {
        // The key views the name of the command it holds, so it moves to the new one before the old
        // one goes.
        held->key = key;
        held->value = std::move(c);
        return;
    }
    table_.insert(key, std::move(c));
}

command* command_map::find(substring name) const {
    const std::unique_ptr<command>* held = table_.find(name);
    return held ? held->get() : nullptr;
}
