// The cascade: every element's computed style from the built-in, host and document sheets and its
// own style attribute, with inheritance, scoped custom properties and shared fonts.
#pragma once

#include "ui/html/css/css_rule_matching.h"
#include "ui/html/css/css_variable_table.h"
#include "ui/html/style/style_state.h"

#include <string>

namespace zarirevu {

class document;
class element_node;

// The engine's own look, applied below every other sheet.
extern const char* const builtin_style_sheet;

struct cascade_sheets {
    const css_rule_index& builtin;
    const css_rule_index& host;
    const css_rule_index& document;
    // The ancestors of the element being styled.
    css_ancestor_filter& ancestors;
};

// Styles the element and its descendants.
void cascade(document& doc, element_node& element, const cascade_sheets& sheets,
             const style_state& parent_state, const computed_style& parent_style,
             css_variable_table& variables);
// Appends the texts of every text node below the element, in document order.
void collect_text(const element_node& element, std::string& out);

} // namespace zarirevu
