// Selector matching: the attribute masks, then the class words as the theme's selectors match them.
#include "corvane/client/effects/control_selector_match.h"

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/theme_selector.h"

bool selector_matches(const control& c, const control_selector& selector) {
    // One matcher for themes and effects: the same words must name the same controls.
    const theme_selector as_theme{selector.class_words, selector.required_attributes,
                                  selector.excluded_attributes};
    return theme_rule_matches(as_theme, c);
}

control* find_first_match(control& root, const control_selector& selector) {
    if (selector_matches(root, selector))
        return &root;
    for (control* child = root.first_child(); child; child = child->next_sibling())
        if (control* found = find_first_match(*child, selector))
            return found;
    return nullptr;
}
