// Style sheets: rules of simple selectors (type, id, classes, universal) joined by the descendant
// combinator, their specificity and their order.
#pragma once

#include "ui/html/css/css_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarirevu {
class element_node;
}

// One step of a selector. With neither id, tag nor class (written "*") it matches every element.
struct compound_selector {
    bool has_id = false;
    bool has_tag = false;
    // Without the "#". These view the sheet text, as the declarations do.
    substring id;
    // As written: upper-case type selectors match nothing.
    substring tag;
    std::vector<substring> classes;

    // Byte-exact and case-sensitive.
    bool matches(const zarirevu::element_node& element) const;
};

// Left to right; each compound is a descendant of the one before it.
struct css_selector {
    std::vector<compound_selector> compounds;
};

// The selector and the declarations view the sheet text, which must outlive the rule. The selectors
// of one group share their block.
struct css_rule {
    css_selector selector;
    std::shared_ptr<const std::vector<css_declaration>> declarations;
};

using css_rule_list = std::vector<css_rule>;

// Appends the sheet's rules in source order, one per selector of a group. The first construct
// outside the subset ends the sheet; the rules before it stay.
void parse_css_stylesheet(substring text, css_rule_list& out);
// 65536 per id, 256 per class and 1 per type, over all compounds.
std::uint32_t selector_specificity(const css_rule& rule);
bool rule_less(const css_rule& a, const css_rule& b);
// Stable: rules of equal specificity keep source order, so a later one still wins.
void sort_rules(css_rule_list& rules);
