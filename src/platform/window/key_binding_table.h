// The key bindings of the process as the key-binding files give them, the parser of those files and
// the lookup of the shortcut shown beside a command.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json/json_value.h"
#include "core/text/substring.h"
#include "platform/window/key_binding.h"

// Main thread. Filled by the loader, which owns it; windows only point at it.
class key_binding_table {
public:
    // In file order; later bindings take precedence when matching.
    std::vector<key_binding> bindings;
    // Command text to the index of its shortcut binding, filled on lookup and emptied whenever a
    // binding is added.
    std::unordered_map<std::string, size_t> command_index;
};

// Appends the bindings of one file's value; nothing happens when it is not an array. A binding that
// cannot be read logs "Unable to parse binding " with its JSON and is skipped.
void parse_key_bindings(key_binding_table& table, const value& bindings);
// Replaces the binding with the same keys and the same context, if any, by appending this one.
void add_key_binding(key_binding_table& table, key_binding binding);
void clear_key_bindings(key_binding_table& table);

// The binding shown as a command's shortcut: from the last binding back, the first with exactly this
// command text and no context, else the first with this text whatever its context. The arguments
// must be written as format_command_string writes them.
const key_binding* find_key_binding_for_command(key_binding_table& table, substring command_text);

// One entry of "keys": a single code point is that character, "<character>" any character, anything
// else modifier words ("ctrl+", "shift+", ...) and a key name after the last "+". An unknown key
// name logs "Unknown key " and the name, and gives nothing.
std::optional<keystroke> parse_keystroke(substring text);
