// Which rules of a sheet apply to an element.
#pragma once

#include "ui/html/css/css_selector.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarirevu {
class element_node;
}

// Receives one declaration of a matching rule; the cascade passes the function that writes it into
// its working records.
using css_declaration_sink = std::function<void(const css_declaration&)>;

// The rules of a sorted list grouped by the key of their last compound (its id, else its first
// class, else its tag, else none), so that an element tries only the rules that could match it.
// Views the list, which must outlive the index and stay unchanged.
class css_rule_index {
public:
    explicit css_rule_index(const css_rule_list& rules);

    // Positions in the list of the rules whose key the element has, ascending.
    void candidates(const zarirevu::element_node& element, std::vector<std::uint32_t>& out) const;
    const css_rule_list& rules() const { return rules_; }

private:
    using bucket_map = std::unordered_map<std::string_view, std::vector<std::uint32_t>>;

    const css_rule_list& rules_;
    bucket_map by_id_;
    bucket_map by_class_;
    bucket_map by_tag_;
    std::vector<std::uint32_t> universal_;
};

// True when the last compound matches the element and every compound before it, right to left,
// matches some ancestor above the one its right neighbour matched (the nearest is taken).
bool rule_matches(const css_rule& rule, const zarirevu::element_node& element);
// Hands the declarations of every matching rule, in list order, to apply.
void apply_rules(const css_rule_list& rules, const zarirevu::element_node& element,
                 const css_declaration_sink& apply);
// The same through the index: only candidate rules are tried, still in list order.
void apply_rules(const css_rule_index& index, const zarirevu::element_node& element,
                 const css_declaration_sink& apply);
