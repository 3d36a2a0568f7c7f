// Reading key-binding files into the table, replacing bindings with the same keys and context, and
// finding a command's shortcut.
#include "platform/window/key_binding_table.h"

#include "core/base/log.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "platform/px_event.h"
#include "platform/window/binding_json.h"

namespace {

// The text includes the "+", so a key that merely shares a modifier's name, such as "shift" on its
// own, is not taken for the modifier.
struct modifier_word {
    const char* text;
    uint32_t bit;
};

// Several spellings give one bit, so "primary+x" and "ctrl+x" become the same keystroke and
// same_keys treats their bindings as replacing each other.
constexpr modifier_word modifier_words[] = {
    {"ctrl+", px_mod_ctrl},  {"control+", px_mod_ctrl}, {"shift+", px_mod_shift},   {"alt+", px_mod_alt},
    {"option+", px_mod_alt}, {"super+", px_mod_super},  {"command+", px_mod_super}, {"primary+", px_mod_ctrl},
};

struct named_operator {
    const char* name;
    context_operator op;
};

constexpr named_operator operator_names[] = {
    {"equal", context_operator::equal},
    {"not_equal", context_operator::not_equal},
    {"regex_match", context_operator::regex_match},
    {"not_regex_match", context_operator::not_regex_match},
    {"regex_contains", context_operator::regex_contains},
    {"not_regex_contains", context_operator::not_regex_contains},
};

// An empty result refuses the whole binding, not just this rule. Members left out keep the
// defaults of context_rule, so a rule with nothing but a key asks whether that key's answer equals
// true.
std::optional<context_rule> parse_context_rule(const value& rule_value) {
    if (!rule_value.is_object())
        return std::nullopt;
    const value* key = find_binding_member(rule_value, "key");
    if (!key || !key->is_string())
        return std::nullopt;
    context_rule rule;
    rule.key = key->string_value();
    if (const value* op = find_binding_member(rule_value, "operator")) {
        if (!op->is_string())
            return std::nullopt;
        const auto known =
            std::find_if(std::begin(operator_names), std::end(operator_names),
                         [&](const named_operator& n) { return op->string_value() == n.name; });
        if (known == std::end(operator_names))
            return std::nullopt;
        rule.op = known->op;
    }
    if (const value* operand = find_binding_member(rule_value, "operand"))
        rule.operand = *operand;
    // Unlike a bad operator, a match_all that is not a boolean does not refuse the rule; it stays
    // false.
    if (const value* match_all = find_binding_member(rule_value, "match_all");
        match_all && match_all->is_boolean())
        rule.match_all = match_all->boolean_value();
    return rule;
}

// Appends to binding.keys, so key_count must be 0 on entry. The size check keeps the writes inside
// the fixed array. On failure some keys may already be stored, and parse_binding discards the
// binding.
bool parse_keys(const value& keys, key_binding& binding) {
    if (!keys.is_array() || keys.elements().empty() || keys.elements().size() > max_binding_keys)
        return false;
    for (const value& key : keys.elements()) {
        if (!key.is_string())
            return false;
        const std::optional<keystroke> parsed = parse_keystroke(key.string_value());
        if (!parsed)
            return false;
        binding.keys[binding.key_count++] = *parsed;
    }
    return true;
}

std::optional<key_binding> parse_binding(const value& binding_value) {
    if (!binding_value.is_object())
        return std::nullopt;
    key_binding binding;
    const value* keys = find_binding_member(binding_value, "keys");
    if (!keys || !parse_keys(*keys, binding))
        return std::nullopt;
    if (const value* context = find_binding_member(binding_value, "context")) {
        // A context of the wrong type is logged and the binding is kept without rules. A bad rule
        // inside an array refuses the binding instead, since dropping one condition would make it
        // apply more widely than written.
        if (!context->is_array()) {
            log_stream() << "context must be an array";
        } else {
            for (const value& rule_value : context->elements()) {
                std::optional<context_rule> rule = parse_context_rule(rule_value);
                if (!rule)
                    return std::nullopt;
                binding.context.push_back(std::move(*rule));
            }
        }
    }
    const value* command = find_binding_member(binding_value, "command");
    if (!command || !command->is_string())
        return std::nullopt;
    // The arguments become part of the text, so one command with different arguments counts as
    // different commands in find_key_binding_for_command.
    binding.command_text = command->string_value();
    if (const value* args = find_binding_member(binding_value, "args"))
        append_command_args(binding.command_text, *args);
    return binding;
}

// Compares only the entries in use. Sequences of different length differ even when one begins with
// the other.
bool same_keys(const key_binding& a, const key_binding& b) {
    if (a.key_count != b.key_count)
        return false;
    for (int32_t i = 0; i < a.key_count; ++i) {
        const keystroke &x = a.keys[i], &y = b.keys[i];
        if (x.key_code != y.key_code || x.modifiers != y.modifiers || x.character != y.character)
            return false;
    }
    return true;
}

// Rules are compared in order, so the same rules written in another order make a different context
// and neither binding replaces the other.
bool same_context(const key_binding& a, const key_binding& b) {
    return std::equal(a.context.begin(), a.context.end(), b.context.begin(), b.context.end(),
                      [](const context_rule& x, const context_rule& y) {
                          return x.key == y.key && x.op == y.op && x.match_all == y.match_all &&
                                 x.operand.equals(y.operand);
                      });
}

// What equal bindings share: their keys and their context, with an operand's kind and, for the
// common string operand, its text (other operands are only compared), so that bindings told apart
// by their operands alone do not all fall into one bucket.
uint64_t binding_hash(const key_binding& binding) {
    uint64_t hash = 1469598103934665603ull;
    // Multiplying after each xor makes the result depend on the order of the parts, in line with
    // same_keys and same_context, which compare in order too.
    const auto mix = [&](uint64_t part) { hash = (hash ^ part) * 1099511628211ull; };
    mix(static_cast<uint64_t>(binding.key_count));
    for (int32_t i = 0; i < binding.key_count && i < max_binding_keys; ++i) {
        const keystroke& key = binding.keys[i];
        mix(static_cast<uint32_t>(key.key_code));
        mix(static_cast<uint32_t>(key.modifiers));
        // The cast to 32 bits first keeps a negative value from being sign-extended: the -1 of
        // "<character>" is mixed in as 0xFFFFFFFF.
        mix(static_cast<uint32_t>(key.character));
    }
    for (const context_rule& rule : binding.context) {
        mix(std::hash<std::string>{}(rule.key));
        // Packs both fields into one number without overlap: not_equal, which is 1, gives 2
        // without match_all and 3 with it.
        mix(static_cast<uint64_t>(rule.op) * 2 + (rule.match_all ? 1 : 0));
        mix(static_cast<uint64_t>(rule.operand.kind()));
        if (rule.operand.is_string())
            mix(std::hash<std::string>{}(rule.operand.string_value()));
    }
    return hash;
}

// Keeps only the last of each group of bindings with the same keys and context, in the order of
// those last ones: what adding them one by one gives, in time linear in their number.
void drop_replaced_bindings(std::vector<key_binding>& bindings) {
    std::unordered_map<uint64_t, std::vector<size_t>> kept_by_hash;
    std::vector<bool> keep(bindings.size(), false);
    // Going backwards, the first binding met of each group is the last one added, so it is the one
    // kept. Equal hashes only select candidates; the full comparison decides, because different
    // bindings can collide.
    for (size_t i = bindings.size(); i-- > 0;) {
        std::vector<size_t>& same_hash = kept_by_hash[binding_hash(bindings[i])];
        const bool replaced = std::any_of(same_hash.begin(), same_hash.end(), [&](size_t later) {
            return same_keys(bindings[later], bindings[i]) && same_context(bindings[later], bindings[i]);
        });
        if (!replaced) {
            keep[i] = true;
            same_hash.push_back(i);
        }
    }
    // Closes the gaps in place. With A, B, A2, where A2 replaces A, B moves to 0, A2 moves to 1
    // and the size becomes 2. The test on out avoids moving an element onto itself.
    size_t out = 0;
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (keep[i]) {
            if (out != i)
                bindings[out] = std::move(bindings[i]);
            ++out;
        }
    }
    bindings.resize(out);
}

} // namespace

// A keystroke holds either a character or a key code with modifiers. "a" becomes character 97 with
// key code 0, while "ctrl+a" goes by the name "a" and has character 0. The single character test
// comes first, so a lone "+" is a character as well.
std::optional<keystroke> parse_keystroke(substring text) {
    uint32_t code_point = 0;
    if (single_code_point(text.view(), code_point))
        return keystroke{0, 0, static_cast<int32_t>(code_point)};
    if (text.view() == "<character>")
        return keystroke{0, 0, -1};
    uint32_t modifiers = 0;
    // Each word is looked for anywhere in the text, so the order of the modifiers does not matter:
    // "ctrl+shift+x" and "shift+ctrl+x" give the same bits.
    for (const modifier_word& word : modifier_words) {
        if (text.find(substring(word.text)))
            modifiers |= word.bit;
    }
    // "ctrl++" names the plus key: a trailing "+" is the name, not a separator.
    std::string name;
    if (text.view().ends_with('+')) {
        name = "+";
    } else {
        // The name is what follows the last "+", or the whole text when there is none.
        const char* last_plus = text.rfind('+');
        name.assign(last_plus ? last_plus + 1 : text.begin, text.end);
    }
    const int32_t key_code = key_code_from_name(name.c_str());
    if (key_code == 0) {
        log_stream() << "Unknown key " << name;
        return std::nullopt;
    }
    return keystroke{key_code, modifiers, 0};
}

// Adds to what the table already holds, so a file read later overrides an earlier one where keys
// and context match. A refused entry is logged and the rest are still read. Anything but an array
// leaves the table as it was.
void parse_key_bindings(key_binding_table& table, const value& bindings) {
    if (!bindings.is_array())
        return;
    for (const value& binding_value : bindings.elements()) {
        std::optional<key_binding> binding = parse_binding(binding_value);
        if (!binding) {
            log_refused_binding(binding_value);
            continue;
        }
        table.bindings.push_back(std::move(*binding));
    }
    // One pass over the whole table after all the additions, instead of a search through it for
    // every binding as add_key_binding does.
    drop_replaced_bindings(table.bindings);
    // The index stores positions in bindings, which the removal above shifts, so every function
    // here that changes the bindings also empties it.
    table.command_index.clear();
}

// Erasing the first match is enough because this function and parse_key_bindings leave no two
// bindings with the same keys and context. The new one goes to the end, where the search for a
// command's shortcut begins.
void add_key_binding(key_binding_table& table, key_binding binding) {
    std::vector<key_binding>& bindings = table.bindings;
    const auto same = std::find_if(bindings.begin(), bindings.end(), [&](const key_binding& existing) {
        return same_keys(existing, binding) && same_context(existing, binding);
    });
    if (same != bindings.end())
        bindings.erase(same);
    bindings.push_back(std::move(binding));
    table.command_index.clear();
}

void clear_key_bindings(key_binding_table& table) {
    table.bindings.clear();
    table.command_index.clear();
}

// The text must match in full, arguments included. The table is not const because a hit is
// remembered in command_index. The pointer returned goes into the vector and holds only until the
// bindings next change.
const key_binding* find_key_binding_for_command(key_binding_table& table, substring command_text) {
    const std::string text = command_text.to_string();
    if (const auto indexed = table.command_index.find(text); indexed != table.command_index.end())
        return &table.bindings[indexed->second];
    const std::vector<key_binding>& bindings = table.bindings;
    std::optional<size_t> found;
    // Bindings without a context are preferred, as their shortcut depends on no rule; the second
    // pass takes any binding. Both go from the end, so the latest wins. If binding 0 has no
    // context and binding 1 has one, both for the same command, the answer is 0.
    for (size_t i = bindings.size(); i-- > 0 && !found;) {
        if (bindings[i].command_text == text && bindings[i].context.empty())
            found = i;
    }
    for (size_t i = bindings.size(); i-- > 0 && !found;) {
        if (bindings[i].command_text == text)
            found = i;
    }
    // A miss is not remembered, so asking for a command without a binding scans the table twice
    // each time.
    if (!found)
        return nullptr;
    table.command_index.emplace(text, *found);
    return &bindings[*found];
}
