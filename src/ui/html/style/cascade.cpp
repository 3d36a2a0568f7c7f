// Styling the tree: sheets in priority order, then the style attribute, per element.
#include "ui/html/style/cascade.h"

#include "ui/html/css/css_parser.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/style/css_properties.h"

#include <memory>
#include <vector>

namespace zarirevu {

// Computes a style for each element by walking the tree from the root. document::apply_styles
// parses and sorts the built-in, host and document sheets, then hands their indexes to cascade.
// For one element, cascade starts from the parent's state, applies the sheets in that order and
// then the style attribute, and stores the computed result before visiting the children. The
// variable table and the ancestor filter are shared by the whole walk, so each call undoes its own
// changes before it returns.
const char* const builtin_style_sheet =
    "* {display:inline}html {display:block;background-color: #fff; font-size: 16px; line-height: 1.2}"
    "style, head {display:none}body { display: block; margin: 8px }b, strong {font-weight:bold}"
    "i, em, var {font-style:italic}a {text-decoration: underline; color: blue}big {font-size: 1.2em}"
    "small {font-size: 0.86em}ul, ol { display: block; margin: 1.12em 0; padding-left: 40px; }"
    "li {display: list-item;}code, tt {font-family: monospace}u {text-decoration: underline}"
    "p {display: block; margin: 1em 0}div {display:block}"
    "h1 {display: block; font-size: 2em; font-weight: bold; margin: 0.67em 0;}"
    "h2 {display: block; font-size: 1.5em; font-weight: bold; margin: 0.83em 0;}"
    "h3 {display: block; font-size: 1.17em; font-weight: bold; margin: 1em 0;}"
    "h4 {display: block; font-size: 1em; font-weight: bold; margin: 1.33em 0;}"
    "h5 {display: block; font-size: 0.83em; font-weight: bold; margin: 1.67em 0;}"
    "h6 {display: block; font-size: 0.67em; font-weight: bold; margin: 2.33em 0;}";

namespace {

// Order counts: the same names in another order are a different list.
bool same_families(const std::vector<substring>& a, const std::vector<substring>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

void collect_text(const element_node& element, std::string& out) {
    // Depth first without recursion: children pushed last to first.
    std::vector<const dom_node*> pending{&element};
    while (!pending.empty()) {
        const dom_node* node = pending.back();
        pending.pop_back();
        if (!node->is_element()) {
            const substring text = static_cast<const text_node*>(node)->text;
            out.append(text.begin, text.end);
            continue;
        }
        const auto& children = static_cast<const element_node*>(node)->children;
        // The stack hands back the last entry first, so pushing in reverse visits the children in
        // document order: "a", an element holding "b", then "c" gives "abc".
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(child->get());
    }
}

void cascade(document& doc, element_node& element, const cascade_sheets& sheets,
             const style_state& parent_state, const computed_style& parent_style,
             css_variable_table& variables) {
    style_state state = parent_state;
    // The copy above brings over every field of the parent, so those that do not inherit have to
    // be reset before any rule is applied.
    reset_uninherited(state);
    css_variable_restore_list restore;
    const css_declaration_sink apply = [&](const css_declaration& declaration) {
        apply_css_declaration(declaration, parent_state, parent_style, state, variables, restore);
    };
    // apply writes straight into state, so a later sheet overwrites what an earlier one set. The
    // style attribute comes last for the same reason.
    apply_rules(sheets.builtin, element, apply, &sheets.ancestors);
    apply_rules(sheets.host, element, apply, &sheets.ancestors);
    apply_rules(sheets.document, element, apply, &sheets.ancestors);

    const html_atoms& names = predefined_atoms();
    // Declarations of the attribute are bound as custom properties until the subtree is done.
    std::vector<css_declaration> inline_declarations;
    if (const substring* text = element.attribute(names.style)) {
        css_parser parser;
        parser.init(*text);
        // The whole list is parsed before any declaration is applied, because the variable table
        // keeps the addresses of its elements and a growing vector would move them.
        parser.parse_declarations(inline_declarations);
        for (const css_declaration& declaration : inline_declarations)
            apply(declaration);
    }
    // Set after the root's own declarations, so these still resolve against the host's root size
    // while the descendants use the root's final font size.
    if (&element == doc.root())
        state.root_font_size = state.font_size;
    // An element whose family list, size, weight and style all equal its parent's keeps the
    // parent's font without asking the document for one.
    if (!state.font || !same_families(state.font_family, parent_state.font_family) ||
        state.font_size != parent_state.font_size || state.font_weight != parent_state.font_weight ||
        state.font_style != parent_state.font_style)
        state.font = doc.get_font(state.font_family, state.font_size, state.font_weight, state.font_style);

    computed_style computed;
    if (element.tag == names.img) {
        if (const substring* width = element.attribute(names.width))
            computed.width = parse_css_number(*width);
        if (const substring* height = element.attribute(names.height))
            computed.height = parse_css_number(*height);
    }
    to_computed_style(state, computed);
    element.style = computed;

    // Pushed only after the element's own rules were matched, since the filter must hold its
    // ancestors and not the element itself. The pop below balances it before the next sibling is
    // styled.
    sheets.ancestors.push(element);
    for (const auto& child : element.children)
        if (child->is_element())
            cascade(doc, static_cast<element_node&>(*child), sheets, state, computed, variables);
    sheets.ancestors.pop(element);
    // Done after the children, so descendants see the element's custom properties and its siblings
    // do not.
    restore_css_variables(restore, variables);
}

void document::apply_styles(substring builtin_sheet, substring host_sheet, const style_state& host_state) {
    if (!root_)
        return;
    const std::vector<element_node*> style_elements = elements_by_tag(predefined_atoms().style);
    css_rule_list builtin;
    parse_css_stylesheet(builtin_sheet, builtin);
    sort_rules(builtin);
    css_rule_list host;
    parse_css_stylesheet(host_sheet, host);
    sort_rules(host);
    // The rules view these texts until the cascade is done; each keeps its own allocation.
    std::vector<std::unique_ptr<std::string>> texts;
    css_rule_list own;
    for (const element_node* element : style_elements) {
        texts.push_back(std::make_unique<std::string>());
        collect_text(*element, *texts.back());
        parse_css_stylesheet(substring(*texts.back()), own);
    }
    // The rules of all style elements are gathered in one list and sorted together, so they
    // compete as a single sheet.
    sort_rules(own);
    computed_style host_style;
    // The host's state and its computed form play the parent of the root, which is how host
    // settings are inherited.
    to_computed_style(host_state, host_style);
    css_variable_table variables;
    const css_rule_index builtin_index(builtin);
    const css_rule_index host_index(host);
    const css_rule_index own_index(own);
    css_ancestor_filter ancestors;
    cascade(*this, *root_, cascade_sheets{builtin_index, host_index, own_index, ancestors}, host_state,
            host_style, variables);
}

} // namespace zarirevu
