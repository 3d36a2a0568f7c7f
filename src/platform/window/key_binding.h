// The records a key-binding file becomes: key sequences bound to command texts under context rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "platform/key_names.h"

// How a context rule compares the answer to its key with its operand.
enum class context_operator : int32_t {
    equal = 0,
    not_equal = 1,
    regex_match = 2,
    not_regex_match = 3,
    regex_contains = 4,
    not_regex_contains = 5,
};

// One condition of a binding, answered by the controls of the focus chain.
struct context_rule {
    std::string key;
    // The rule's operator ("operator" itself is a keyword).
    context_operator op = context_operator::equal;
    value operand{true};
    // Handed to the control that answers: every selection must match, for example.
    bool match_all = false;
};

// Whether an operator holds for an answer that either is what the operand names or is not: "equal"
// holds when it is, "not_equal" when it is not. The pattern operators need a text to test and never
// hold for such an answer. Every control that answers a context key decides through this (or the
// overload below), so a key cannot answer one operator and forget the operand.
bool context_operator_holds(context_operator op, bool same);
// The same, the answer being a value compared with the rule's operand: a flag, a count, a name.
bool context_rule_holds(const context_rule& rule, const value& answer);

// The longest key sequence a binding may have.
constexpr int32_t max_binding_keys = 16;

struct key_binding {
    // 1 to max_binding_keys entries of keys are used.
    int32_t key_count = 0;
    keystroke keys[max_binding_keys]{};
    // The command name, then a space and the arguments as JSON text when the binding has any.
    std::string command_text;
    // All must hold for the binding to apply.
    std::vector<context_rule> context;
};
