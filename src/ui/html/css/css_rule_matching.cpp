// Matching selectors against elements, right to left.
#include "ui/html/css/css_rule_matching.h"

#include "ui/html/dom/dom_node.h"
#include "ui/html/dom/html_atoms.h"

namespace {

// Words of a class attribute: only spaces separate them, and a run counts as one.
bool has_class_word(substring value, const std::string& name) {
    const char* p = value.begin;
    while (p != value.end) {
        while (p != value.end && *p == ' ')
            ++p;
        const char* word = p;
        while (p != value.end && *p != ' ')
            ++p;
        if (p != word && substring(word, p) == substring(name))
            return true;
    }
    return false;
}

} // namespace

bool compound_selector::matches(const zarirevu::element_node& element) const {
    const zarirevu::html_atoms& names = zarirevu::predefined_atoms();
    if (has_id) {
        const substring* value = element.attribute(names.id);
        if (!value || *value != substring(id))
            return false;
    }
    if (has_tag && (!element.tag || element.tag->text() != substring(tag)))
        return false;
    if (classes.empty())
        return true;
    const substring* value = element.attribute(names.class_name);
    if (!value)
        return false;
    for (const std::string& name : classes)
        if (!has_class_word(*value, name))
            return false;
    return true;
}

bool rule_matches(const css_rule& rule, const zarirevu::element_node& element) {
    const std::vector<compound_selector>& compounds = rule.selector.compounds;
    if (compounds.empty() || !compounds.back().matches(element))
        return false;
    const zarirevu::element_node* matched = &element;
    for (std::size_t i = compounds.size() - 1; i-- > 0;) {
        const zarirevu::element_node* ancestor = matched->parent;
        while (ancestor && !compounds[i].matches(*ancestor))
            ancestor = ancestor->parent;
        if (!ancestor)
            return false;
        matched = ancestor;
    }
    return true;
}

void apply_rules(const css_rule_list& rules, const zarirevu::element_node& element,
                 const css_declaration_sink& apply) {
    for (const css_rule& rule : rules) {
        if (!rule_matches(rule, element))
            continue;
        for (const css_declaration& declaration : rule.declarations)
            apply(declaration);
    }
}
