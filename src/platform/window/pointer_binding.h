// Mouse buttons (with click counts and held keys) and wheel steps bound to commands, as the
// pointer-binding files give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_value.h"

// Buttons as bindings and mouse events number them: 1 to 16, then the wheel directions.
enum : int32_t {
    pointer_scroll_up = 17,
    pointer_scroll_down = 18,
    pointer_scroll_left = 19,
    pointer_scroll_right = 20,
};

struct pointer_binding {
    int32_t button = 0;
    // 0 or less matches any click count.
    int32_t count = 0;
    // Keys and buttons that must be held (the px_mod_* bits).
    uint32_t modifiers = 0;
    // Run on release (on each step for the wheel): the command, then a space and the JSON
    // arguments when there are any. None when the binding has no such command.
    std::optional<std::string> command_text;
    // Run on press.
    std::optional<std::string> press_command_text;
};

// Main thread. Filled by the loader, which owns it; windows only point at it.
class pointer_binding_table {
public:
    // In file order; the later of two applicable bindings wins.
    std::vector<pointer_binding> bindings;
};

// When the value is an array: empties the table (a reload replaces everything) and adds the valid
// bindings in order. A binding that cannot be read logs "Unable to parse binding " with its JSON
// and is skipped. Any other value changes nothing.
void parse_pointer_bindings(pointer_binding_table& table, const value& bindings);

// From the last binding back, the first for this button whose count is the given one (or 0 or
// less) and whose modifiers equal the given ones, ignoring the pressed button's own held bit (buttons 1 to
// 5).
const pointer_binding* find_pointer_binding(const pointer_binding_table& table, int32_t button, int32_t count,
                                            uint32_t modifiers);
