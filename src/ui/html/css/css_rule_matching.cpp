// Matching selectors against elements, right to left, and the index that picks candidate rules.
#include "ui/html/css/css_rule_matching.h"

#include "ui/html/dom/dom_node.h"
#include "ui/html/dom/html_atoms.h"

#include <algorithm>

namespace {

// Words of a class attribute: only spaces separate them, and a run counts as one.
template <typename Visit>
bool any_class_word(substring value, Visit visit) {
    const char* p = value.begin;
    while (p != value.end) {
        while (p != value.end && *p == ' ')
            ++p;
        const char* word = p;
        while (p != value.end && *p != ' ')
            ++p;
        // The word is empty only when trailing spaces ran to the end, and it is then not visited:
        // " a  b " visits a and b. A visitor that returns true stops the walk.
        if (p != word && visit(substring(word, p)))
            return true;
    }
    return false;
}

bool has_class_word(substring value, substring name) {
    // Whole words are compared, so "btn" is not found in "btn-large".
    return any_class_word(value, [&](substring word) { return word == name; });
}

void append_bucket(const std::unordered_map<std::string_view, std::vector<std::uint32_t>>& map,
                   std::string_view key, std::vector<std::uint32_t>& out) {
    // A key without a bucket is normal and adds nothing.
    const auto found = map.find(key);
    if (found != map.end())
        out.insert(out.end(), found->second.begin(), found->second.end());
}

} // namespace

// Parts the compound lacks put no condition on the element, so one with no id, tag or classes
// matches any element.
bool compound_selector::matches(const zarirevu::element_node& element) const {
    const zarirevu::html_atoms& names = zarirevu::predefined_atoms();
    if (has_id) {
        const substring* value = element.attribute(names.id);
        if (!value || *value != id)
            return false;
    }
    if (has_tag && (!element.tag || element.tag->text() != tag))
        return false;
    if (classes.empty())
        return true;
    const substring* value = element.attribute(names.class_name);
    if (!value)
        return false;
    // Every class must occur, in any order: a compound asking for a and b matches class="b x a".
    for (const substring name : classes)
        if (!has_class_word(*value, name))
            return false;
    return true;
}

bool rule_matches(const css_rule& rule, const zarirevu::element_node& element) {
    const std::vector<compound_selector>& compounds = rule.selector.compounds;
    // The emptiness test comes first because back() on an empty vector is undefined.
    if (compounds.empty() || !compounds.back().matches(element))
        return false;
    const zarirevu::element_node* matched = &element;
    // The test runs before the decrement, so three compounds visit 1 and then 0, a single one
    // skips the loop, and the unsigned index is not used after wrapping.
    for (std::size_t i = compounds.size() - 1; i-- > 0;) {
        // The search starts at the parent, so one element cannot serve two compounds: "div div"
        // needs two nested divs.
        const zarirevu::element_node* ancestor = matched->parent;
        // Taking the nearest match loses nothing: whatever lies above a farther match also lies
        // above this one, so no backtracking is needed.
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
        for (const css_declaration& declaration : *rule.declarations)
            apply(declaration);
    }
}

css_rule_index::css_rule_index(const css_rule_list& rules) : rules_(rules) {
    // Positions are added in ascending order, so each bucket is already in list order.
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
        const std::vector<compound_selector>& compounds = rules[i].selector.compounds;
        // A rule without compounds matches nothing and needs no bucket.
        if (compounds.empty())
            continue;
        const compound_selector& last = compounds.back();
        // One key is enough, because a matching element must have all parts of the last compound.
        // A rule ending in "p#x.a" is filed under the id x alone.
        if (last.has_id)
            by_id_[last.id.view()].push_back(i);
        else if (!last.classes.empty())
            by_class_[last.classes.front().view()].push_back(i);
        else if (last.has_tag)
            by_tag_[last.tag.view()].push_back(i);
        else
            universal_.push_back(i);
    }
}

void css_rule_index::candidates(const zarirevu::element_node& element,
                                std::vector<std::uint32_t>& out) const {
    // Old contents are dropped, so a caller can reuse one vector for many elements.
    out.clear();
    const zarirevu::html_atoms& names = zarirevu::predefined_atoms();
    out.insert(out.end(), universal_.begin(), universal_.end());
    // An empty map skips the attribute lookup altogether.
    if (!by_id_.empty())
        if (const substring* id = element.attribute(names.id))
            append_bucket(by_id_, id->view(), out);
    if (!by_tag_.empty() && element.tag)
        append_bucket(by_tag_, element.tag->text().view(), out);
    if (!by_class_.empty())
        if (const substring* value = element.attribute(names.class_name))
            any_class_word(*value, [&](substring word) {
                append_bucket(by_class_, word.view(), out);
                // Returning false keeps the walk going, so the buckets of all the class words are
                // gathered.
                return false;
            });
    // Each rule sits in one bucket, but a class word written twice brings its bucket twice.
    std::sort(out.begin(), out.end());
    // unique removes only neighbouring duplicates and so relies on the sort. With rule 3 under a
    // and rule 5 under b, class="a b a" gathers 3, 5, 3, sorts to 3, 3, 5 and leaves 3, 5.
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// push and pop both take their keys from here, so they stay balanced as long as the element's id,
// tag and classes do not change in between. A class written twice counts twice and is taken back
// twice.
template <typename Change>
void css_ancestor_filter::each_key(const zarirevu::element_node& element, Change change) {
    const zarirevu::html_atoms& names = zarirevu::predefined_atoms();
    if (const substring* id = element.attribute(names.id))
        change(ids_, id->view());
    if (element.tag)
        change(tags_, element.tag->text().view());
    if (const substring* value = element.attribute(names.class_name))
        any_class_word(*value, [&](substring word) {
            change(classes_, word.view());
            return false;
        });
}

void css_ancestor_filter::push(const zarirevu::element_node& element) {
    // A key keeps viewing the text of the element that first added it. Popping in reverse order
    // makes that element the last to release the key, so the view does not outlive its text.
    each_key(element, [](count_map& map, std::string_view key) { ++map[key]; });
}

void css_ancestor_filter::pop(const zarirevu::element_node& element) {
    each_key(element, [](count_map& map, std::string_view key) {
        const auto found = map.find(key);
        // Entries are erased at zero because may_match tests only whether a key is present, not
        // its count.
        if (found != map.end() && --found->second == 0)
            map.erase(found);
    });
}

bool css_ancestor_filter::may_match(const css_rule& rule) const {
    const std::vector<compound_selector>& compounds = rule.selector.compounds;
    // Writing i + 1 leaves out the last compound, which concerns the element itself, and avoids
    // wrapping below zero when the list is empty.
    for (std::size_t i = 0; i + 1 < compounds.size(); ++i) {
        const compound_selector& compound = compounds[i];
        if (compound.has_id && !ids_.count(compound.id.view()))
            return false;
        if (compound.has_tag && !tags_.count(compound.tag.view()))
            return false;
        // The keys may come from different ancestors: ".a.b p" passes when one has a and another
        // has b. A true result therefore still needs rule_matches.
        for (const substring name : compound.classes)
            if (!classes_.count(name.view()))
                return false;
    }
    return true;
}

void apply_rules(const css_rule_index& index, const zarirevu::element_node& element,
                 const css_declaration_sink& apply, const css_ancestor_filter* ancestors) {
    std::vector<std::uint32_t> candidates;
    index.candidates(element, candidates);
    for (const std::uint32_t position : candidates) {
        const css_rule& rule = index.rules()[position];
        // The filter must hold all the element's ancestors, since a missing one could reject a
        // rule that applies, while extra ones only let more rules through to the full match.
        if ((ancestors && !ancestors->may_match(rule)) || !rule_matches(rule, element))
            continue;
        for (const css_declaration& declaration : *rule.declarations)
            apply(declaration);
    }
}
