// Every CSS reader over one text.
#include "ui/html/support/css_exercise.h"

#include "ui/html/color/color_modifier.h"
#include "ui/html/color/css_color.h"
#include "ui/html/css/css_parser.h"
#include "ui/html/css/css_rule_matching.h"
#include "ui/html/dom/document.h"

#include <memory>

namespace {

void colors_of(const css_value_list& values, const css_variable_table& variables) {
    for (const css_value& v : values) {
        color c;
        parse_css_color(v, &variables, c);
        parse_css_color(v, nullptr, c);
        if (v.kind == css_value_kind::function)
            for (const css_value_list& argument : v.arguments)
                for (const css_value& inner : argument)
                    parse_css_color(inner, &variables, c);
    }
}

} // namespace

void exercise_css(substring text) {
    css_token token;
    const char* p = text.begin;
    do
        p = css_next_token(p, text.end, token);
    while (token.kind != css_token_kind::end);

    css_parser parser;
    parser.init(text);
    css_value_list values;
    parser.parse_value(substring("font-family"), values);

    css_rule_list rules;
    parse_css_stylesheet(text, rules);
    css_variable_table variables;
    for (const css_rule& rule : rules)
        for (const css_declaration& declaration : *rule.declarations)
            if (declaration.name.starts_with(substring("--")))
                variables.insert(declaration.name, &declaration);
    colors_of(values, variables);
    for (const css_rule& rule : rules)
        for (const css_declaration& declaration : *rule.declarations)
            colors_of(declaration.values, variables);
    sort_rules(rules);

    zarirevu::document doc(nullptr, nullptr);
    auto root = std::make_unique<zarirevu::element_node>(doc.atoms().intern(substring("div")));
    root->set_attribute(doc.atoms().intern(substring("class")), text);
    root->set_attribute(doc.atoms().intern(substring("id")), text);
    auto child = std::make_unique<zarirevu::element_node>(doc.atoms().intern(substring("p")));
    zarirevu::element_node* leaf = child.get();
    zarirevu::append_child(root.get(), std::move(child));
    doc.set_root(std::move(root));
    apply_rules(rules, *leaf, [](const css_declaration&) {});

    color_modifier modifier;
    if (modifier.parse(text, &variables)) {
        modifier.apply(color{0.5f, 0.25f, 0.75f, 1});
        color_modifier again;
        again.parse(substring(modifier.to_string()));
    }
    color c;
    parse_color_text(text, c);
}
