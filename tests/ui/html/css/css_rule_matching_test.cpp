// Which rules apply to which element: compounds, descendant chains matched right to left, and the
// order in which declarations reach the cascade.
#include "ui/html/css/css_rule_matching.h"

#include "ui/html/support/element_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zarirevu::add_element;
using zarirevu::document;
using zarirevu::element_node;

// html > body > div.outer#main > p.note > span ; body > p
struct tree_fixture : ::testing::Test {
    // The members are initialised in the order they are declared, so the document comes first and
    // each parent stands before its children. The element pointers are used by the tests but not
    // freed by them.
    document doc{nullptr, nullptr};
    element_node* html = add_element(doc, nullptr, "html");
    element_node* body = add_element(doc, html, "body");
    element_node* div = add_element(doc, body, "div", {{"class", "outer"}, {"id", "main"}});
    // Both words are surrounded by runs of spaces, so matching has to find whole words and ignore
    // the gaps.
    element_node* note = add_element(doc, div, "p", {{"class", "  b   a  "}});
    // A tab stands between the letters. Class words are split at spaces only, so this is one word
    // and the selector .a does not match it.
    element_node* span = add_element(doc, note, "span", {{"class", "a\tb"}});
    element_node* plain_p = add_element(doc, body, "p");

    // The rules are applied as parsed, without sorting, and the names of the declarations are
    // collected in the order they arrive. The rules point into the sheet, which the caller keeps
    // alive during the call.
    std::string applied(const std::string& sheet, const element_node& element) {
        css_rule_list rules;
        parse_css_stylesheet(substring(sheet), rules);
        std::string out;
        apply_rules(rules, element, [&](const css_declaration& d) { out += d.name.to_string() + " "; });
        return out;
    }
};

TEST_F(tree_fixture, matching_table) {
    struct row {
        const char* selector;
        element_node* element;
        bool want;
    };
    // Names, ids and classes are compared with case, and the order of classes in a compound does
    // not matter. An element is not its own ancestor, so "p .a" fails on the note although it is a
    // p with class a. Each * in a chain needs an element of its own: between div and span there is
    // just the note, so ".outer * span" matches and ".outer * * span" does not.
    const row rows[] = {
        {"*", span, true},
        {"p", note, true},
        {"P", note, false},
        {"#main", div, true},
        {"#Main", div, false},
        {"div#main.outer", div, true},
        {"p#main", div, false},
        {".a.b", note, true},
        {".b.a", note, true},
        {".a.c", note, false},
        {".a", span, false},
        {".a", plain_p, false},
        {"div p", note, true},
        {"div p", plain_p, false},
        {"p .a", note, false},
        {"body div p span", span, true},
        {"html span", span, true},
        {"div div span", span, false},
        {"p p", note, false},
        {"span", note, false},
        {"html", html, true},
        {"body html", html, false},
        {"#main .a", note, true},
        {".outer * span", span, true},
        {".outer * * span", span, false},
    };
    for (const row& r : rows) {
        // A fresh list for each row, so that rules[0] is the rule of this row.
        css_rule_list rules;
        // The text is a named variable because the parsed rule still points into it when it is
        // matched.
        const std::string text = std::string(r.selector) + " { x: 1 }";
        parse_css_stylesheet(substring(text), rules);
        ASSERT_EQ(rules.size(), 1u) << r.selector;
        EXPECT_EQ(rule_matches(rules[0], *r.element), r.want) << r.selector;
    }
}

TEST_F(tree_fixture, type_and_class_chain_applies_to_the_inner_element_not_the_type_element) {
    // The rightmost compound picks the element and the rest must hold for its ancestors. The note
    // has class a inside a div; the div in the next line has neither that class nor a div above
    // it.
    EXPECT_EQ(applied("div .a { x: 1 }", *note), "x ");
    EXPECT_EQ(applied("div .a { x: 1 }", *div), "");
}

TEST_F(tree_fixture, declarations_arrive_in_list_order_and_sorting_moves_ids_after_types) {
    // The id rule stands first in the source, so its place in the output tells the two orders
    // apart. The p rule does not match the div and must not show up in either.
    const std::string sheet_text =
        "#main { id: 1 } div { type: 1; second: 2 } .outer { class: 1 } p { other: 1 }";
    EXPECT_EQ(applied(sheet_text, *div), "id type second class ");
    css_rule_list rules;
    parse_css_stylesheet(substring(sheet_text), rules);
    sort_rules(rules);
    std::string out;
    apply_rules(rules, *div, [&](const css_declaration& d) { out += d.name.to_string() + " "; });
    // After sorting the rules go from the least specific to the most, so a cascade that lets later
    // declarations override gives the id the last word. The two declarations of the div rule stay
    // together in their own order.
    EXPECT_EQ(out, "type second class id ");
}

TEST_F(tree_fixture, equal_specificity_keeps_source_order) {
    css_rule_list rules;
    // The text is a literal and lives for the whole program, so the rules may point into it after
    // this statement.
    parse_css_stylesheet(substring("p { color: red } p { color: blue }"), rules);
    // The selectors are equal, so the sort must be stable: were the two swapped, red would arrive
    // last and override blue. Values are collected instead of names because both names are the
    // same.
    sort_rules(rules);
    std::string out;
    apply_rules(rules, *note, [&](const css_declaration& d) { out += d.values[0].text.to_string() + " "; });
    EXPECT_EQ(out, "red blue ");
}

// The index, alone and with the ancestors' filter, must hand the cascade exactly what trying every
// rule would, in the same order: ids, repeated and missing class words, the universal key, several
// rules per key, equal specificity and left compounds that only some ancestors satisfy.
TEST_F(tree_fixture, indexed_matching_equals_trying_every_rule) {
    // The repeated word must not deliver the rules for .a twice, and the id is shared with the
    // div, so both have to be found through one key.
    element_node* twice = add_element(doc, plain_p, "em", {{"class", "a a b"}, {"id", "main"}});
    // An empty class attribute has no words to look up, yet the type and universal rules must
    // still reach the element.
    element_node* empty_class = add_element(doc, twice, "b", {{"class", ""}});
    // Every declaration has a name of its own, so a difference between two outputs shows which
    // rule was lost, repeated or moved.
    const std::string sheet_text =
        "* { u: 1 } p { p1: 1 } .a { a1: 1 } #main { m1: 1 } span.a { sa: 1 } .b.a { ba: 1 } "
        "div p { dp: 1 } p { p2: 1 } .a { a2: 1 } em#main.a { ema: 1 } body * { bs: 1 } .zz { zz: 1 } "
        "#nope { no: 1 } P { up: 1 } .outer .a { oa: 1 } * .b { sb: 1 } html em { he: 1 } b { b1: 1 } "
        "#main.a b { mb: 1 } .a.b b { abb: 1 } .outer.zz span { oz: 1 } p#main .b { pmb: 1 } .a .a { aa: 1 }";
    css_rule_list rules;
    parse_css_stylesheet(substring(sheet_text), rules);
    sort_rules(rules);
    // The index is built from the sorted list, so its results can be compared with the plain walk
    // position by position.
    const css_rule_index index(rules);
    for (const element_node* element : {html, body, div, note, span, plain_p, twice, empty_class}) {
        std::string every;
        std::string indexed;
        apply_rules(rules, *element, [&](const css_declaration& d) { every += d.name.to_string() + " "; });
        apply_rules(index, *element, [&](const css_declaration& d) { indexed += d.name.to_string() + " "; });
        EXPECT_EQ(indexed, every) << element->tag->text().to_string();
        // The rule for * applies to every element, so this keeps two empty outputs from passing as
        // equal.
        EXPECT_NE(every.find("u "), std::string::npos);

        std::vector<const element_node*> chain;
        // Parents are found from the inside out, but each is put at the front, so the chain starts
        // at the root. For the span it is html, body, div, note, and for html it is empty.
        for (const element_node* above = element->parent; above; above = above->parent)
            chain.insert(chain.begin(), above);
        // The filter describes the ancestors and not the element itself, so the element is never
        // pushed. A rule may be skipped on its word only if no ancestor can satisfy the left
        // compounds, or the output would lose a name.
        css_ancestor_filter ancestors;
        // A sibling pushed and popped first must leave nothing behind.
        ancestors.push(*div);
        ancestors.pop(*div);
        // Pushed from the root down, the order in which a walk through the tree would enter them.
        for (const element_node* above : chain)
            ancestors.push(*above);
        std::string filtered;
        apply_rules(
            index, *element, [&](const css_declaration& d) { filtered += d.name.to_string() + " "; },
            &ancestors);
        // The filter may save work but must not change the result, so the same list is expected as
        // from trying all the rules.
        EXPECT_EQ(filtered, every) << element->tag->text().to_string();
    }
}

} // namespace
