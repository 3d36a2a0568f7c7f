// Reading pointer-binding files and finding the binding of a button press or wheel step.
#include "platform/window/pointer_binding.h"

#include <algorithm>
#include <cstdlib>

#include "platform/px_event.h"
#include "platform/window/binding_json.h"

namespace {

// Turns a JSON array into pointer bindings and picks the one that applies to a button press or
// wheel step. Each element is checked on its own: names become button numbers and modifier bits,
// and commands become text with their arguments appended. An element that fails is logged and left
// out while the rest go on. Lookup then compares the stored numbers and bits with those of the
// event, so names play no part after parsing.
struct named_bit {
    const char* name;
    uint32_t bit;
};

// Several names may share a bit. Button n has the bit 1 << (n - 1), which find_pointer_binding
// relies on when it works out own_bit.
constexpr named_bit modifier_names[] = {
    {"ctrl", px_mod_ctrl},  {"control", px_mod_ctrl}, {"shift", px_mod_shift},   {"alt", px_mod_alt},
    {"option", px_mod_alt}, {"super", px_mod_super},  {"command", px_mod_super}, {"button1", 0x01},
    {"button2", 0x02},      {"button3", 0x04},        {"button4", 0x08},         {"button5", 0x10},
};

// Gives 0 for a name it does not know. The scroll names must stay in the order of the
// pointer_scroll_* values: "scroll_down" is at index 1 and gives 17 + 1 = 18.
int32_t button_from_name(const std::string& name) {
    static const char* const scroll_names[] = {"scroll_up", "scroll_down", "scroll_left", "scroll_right"};
    for (int32_t i = 0; i < 4; ++i) {
        if (name == scroll_names[i])
            return pointer_scroll_up + i;
    }
    if (name.size() < 7 || name.size() > 8 || name.compare(0, 6, "button") != 0)
        return 0;
    // "button1" to "button16", without leading zeros.
    if (name[6] < '1' || name[6] > '9' || (name.size() == 8 && (name[7] < '0' || name[7] > '9')))
        return 0;
    const int32_t number = std::atoi(name.c_str() + 6);
    // "button17" passes the digit checks above, and its number would be that of pointer_scroll_up,
    // so anything over 16 is refused.
    return number <= 16 ? number : 0;
}

// The command with its arguments; none when the command is absent, not a string or empty.
std::optional<std::string> command_text(const value& binding, const char* command_key, const char* args_key) {
    const value* command = find_binding_member(binding, command_key);
    if (!command || !command->is_string() || command->string_value().empty())
        return std::nullopt;
    std::string text = command->string_value();
    if (const value* args = find_binding_member(binding, args_key))
        append_command_args(text, *args);
    return text;
}

std::optional<pointer_binding> parse_pointer_binding(const value& binding_value) {
    if (!binding_value.is_object())
        return std::nullopt;
    const value* button = find_binding_member(binding_value, "button");
    if (!button || !button->is_string())
        return std::nullopt;
    pointer_binding binding;
    binding.button = button_from_name(button->string_value());
    if (binding.button == 0)
        return std::nullopt;
    // A missing or non-integer count leaves 0, which matches any click count.
    if (const value* count = find_binding_member(binding_value, "count"); count && count->is_integer())
        binding.count = static_cast<int32_t>(count->integer_value());
    // "modifiers" that is not an array asks for nothing held.
    if (const value* modifiers = find_binding_member(binding_value, "modifiers");
        modifiers && modifiers->is_array()) {
        for (const value& name : modifiers->elements()) {
            if (!name.is_string())
                return std::nullopt;
            const auto known =
                std::find_if(std::begin(modifier_names), std::end(modifier_names),
                             [&](const named_bit& n) { return name.string_value() == n.name; });
            // One unknown name refuses the whole binding; dropping just the name would let the
            // command run with fewer keys held than the file asks for.
            if (known == std::end(modifier_names))
                return std::nullopt;
            binding.modifiers |= known->bit;
        }
    }
    binding.command_text = command_text(binding_value, "command", "args");
    binding.press_command_text = command_text(binding_value, "press_command", "press_args");
    return binding;
}

} // namespace

void parse_pointer_bindings(pointer_binding_table& table, const value& bindings) {
    if (!bindings.is_array())
        return;
    table.bindings.clear();
    for (const value& binding_value : bindings.elements()) {
        std::optional<pointer_binding> binding = parse_pointer_binding(binding_value);
        if (!binding) {
            log_refused_binding(binding_value);
            continue;
        }
        table.bindings.push_back(std::move(*binding));
    }
}

const pointer_binding* find_pointer_binding(const pointer_binding_table& table, int32_t button, int32_t count,
                                            uint32_t modifiers) {
    // Only buttons 1 to 5 have a held bit; shifting for button 6 and up would land on the keys'
    // bits and make, say, shift optional for button 6.
    const uint32_t own_bit = button >= 1 && button <= 5 ? 1u << (button - 1) : 0;
    // Pressing button 1 with ctrl held may report ctrl and 0x01; masking 0x01 on both sides lets a
    // plain ctrl binding match. The result points into the table and lasts until its bindings
    // change.
    for (auto b = table.bindings.rbegin(); b != table.bindings.rend(); ++b) {
        if (b->button != button || (b->count > 0 && b->count != count))
            continue;
        if ((b->modifiers & ~own_bit) == (modifiers & ~own_bit))
            return &*b;
    }
    return nullptr;
}
