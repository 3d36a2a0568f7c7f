// How a context rule's operator judges the answer a control gives to its key.
#include "platform/window/key_binding.h"

bool context_operator_holds(context_operator op, bool same) {
    switch (op) {
    case context_operator::equal:
        return same;
    case context_operator::not_equal:
        return !same;
    case context_operator::regex_match:
    case context_operator::not_regex_match:
    case context_operator::regex_contains:
    case context_operator::not_regex_contains:
        return false;
    }
    return false;
}

bool context_rule_holds(const context_rule& rule, const value& answer) {
    return context_operator_holds(rule.op, rule.operand.equals(answer));
}
