// Which rules of a sheet apply to an element.
#pragma once

#include "ui/html/css/css_selector.h"

#include <functional>

namespace zarirevu {
class element_node;
}

// Receives one declaration of a matching rule; the cascade passes the function that writes it into
// its working records.
using css_declaration_sink = std::function<void(const css_declaration&)>;

// True when the last compound matches the element and every compound before it, right to left,
// matches some ancestor above the one its right neighbour matched (the nearest is taken).
bool rule_matches(const css_rule& rule, const zarirevu::element_node& element);
// Hands the declarations of every matching rule, in list order, to apply.
void apply_rules(const css_rule_list& rules, const zarirevu::element_node& element,
                 const css_declaration_sink& apply);
