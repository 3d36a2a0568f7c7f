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
// A std::function: one kind of item, handed to a lambda of the cascade.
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

// The ids, classes and tags of the elements above the one being styled, counted, so that a rule
// whose left compounds name something none of them has is skipped without walking the ancestors.
// Views the elements' texts, which must stay while they are pushed.
class css_ancestor_filter {
public:
    void push(const zarirevu::element_node& element);
    // Takes back the push of this same element; pops come in the reverse order of pushes.
    void pop(const zarirevu::element_node& element);
    // False only when no chain of the pushed elements can match the compounds before the last.
    bool may_match(const css_rule& rule) const;

private:
    using count_map = std::unordered_map<std::string_view, std::uint32_t>;

    template <typename Change>
    void each_key(const zarirevu::element_node& element, Change change);

    count_map ids_;
    count_map classes_;
    count_map tags_;
};

// True when the last compound matches the element and every compound before it, right to left,
// matches some ancestor above the one its right neighbour matched (the nearest is taken).
bool rule_matches(const css_rule& rule, const zarirevu::element_node& element);
// Hands the declarations of every matching rule, in list order, to apply.
void apply_rules(const css_rule_list& rules, const zarirevu::element_node& element,
                 const css_declaration_sink& apply);
// The same through the index: only candidate rules are tried, still in list order. With a filter
// holding the element's ancestors, rules it rules out are not tried either.
void apply_rules(const css_rule_index& index, const zarirevu::element_node& element,
                 const css_declaration_sink& apply, const css_ancestor_filter* ancestors = nullptr);
