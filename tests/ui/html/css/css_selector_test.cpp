// Style sheets: rule lists, specificity, the stable order, and where a sheet ends.
#include "ui/html/css/css_selector.h"

#include "ui/html/css/css_parser.h"
#include "ui/html/support/css_describe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses CSS text and writes the result back as a compact string, so that a whole rule list can be
// compared with one literal. sheet() runs the parser and hands the rules to describe_sheet(),
// which calls describe_selector() for each rule and then prints its declarations. The later tests
// call the parser themselves to look at what that string leaves out: the specificity number, the
// order after sorting and the token at which the parser stopped.
std::string describe_selector(const css_selector& selector) {
    std::string out;
    for (const compound_selector& c : selector.compounds) {
        if (!out.empty())
            out += ' ';
        std::string compound = c.has_tag ? c.tag.to_string() : "";
        if (c.has_id)
            compound += "#" + c.id.to_string();
        for (const substring name : c.classes)
            compound += "." + name.to_string();
        // A compound with no tag, id or class still has to show up, so it prints as "*". As each
        // compound therefore adds at least one character, the empty test above puts a space
        // between compounds and none in front.
        out += compound.empty() ? "*" : compound;
    }
    return out;
}

std::string describe_sheet(const css_rule_list& rules) {
    std::string out;
    for (const css_rule& rule : rules) {
        out += describe_selector(rule.selector) + "{";
        // The block is reached through a pointer that is dereferenced unchecked, so a rule with an
        // empty block, such as h1{}, needs a declaration list too.
        for (const css_declaration& d : *rule.declarations)
            out += d.name.to_string() + ":" + describe_values(d.values) + ";";
        out += "}";
    }
    return out;
}

std::string sheet(const std::string& text) {
    css_rule_list rules;
    parse_css_stylesheet(substring(text), rules);
    return describe_sheet(rules);
}

TEST(css_stylesheet, rule_table) {
    struct row {
        const char* text;
        const char* want;
    };
    // A block without a selector is skipped and reading goes on, but a selector that cannot be
    // read ends the sheet: after a:hover the readable rule for b is lost too, while rules already
    // read stay. An unclosed block keeps its declarations.
    const row rows[] = {
        {"p { color: red }", "p{color:k:red;}"},
        {"h1, h2 { margin: 1px }", "h1{margin:l:1px;}h2{margin:l:1px;}"},
        {"h1 ,h2{}", "h1{}h2{}"},
        {"{ color: red } p { width: 1px }", "p{width:l:1px;}"},
        {"div .note, #main a.x.y, * { }", "div .note{}#main a.x.y{}*{}"},
        {"a { color: red } a:hover { color: blue } b { }", "a{color:k:red;}"},
        {"a { color: red } a > b { } c { }", "a{color:k:red;}"},
        {"a { color: red } [x] { } c { }", "a{color:k:red;}"},
        {"a { color: red } @media x { } c { }", "a{color:k:red;}"},
        {"#1a { } c { }", ""},
        {"a { color: red ", "a{color:k:red;}"},
        {"a { color: red; b: } c{d:e}", "a{color:k:red;b:;}c{d:k:e;}"},
        {"/* x */ a /* y */ b { }", "a b{}"},
        {"p\t{ }", "p{}"},
        {"P { }", "P{}"},
        {".", ""},
        {"", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(sheet(r.text), r.want) << r.text;
}

TEST(css_stylesheet, specificity_counts_ids_classes_and_types) {
    struct row {
        const char* text;
        std::uint32_t want;
    };
    // An id weighs 65536, a class 256 and a type 1; the star adds nothing. So p.a.b gives 2 * 256
    // + 1 = 513.
    const row rows[] = {
        {"* {}", 0},
        {"p {}", 1},
        {".a {}", 256},
        {"p.a.b {}", 513},
        {"#x {}", 65536},
        {"div #x p.a {}", 65536 + 256 + 2},
        {"*.a *#b {}", 65536 + 256},
    };
    for (const row& r : rows) {
        css_rule_list rules;
        parse_css_stylesheet(substring(r.text), rules);
        ASSERT_EQ(rules.size(), 1u) << r.text;
        EXPECT_EQ(selector_specificity(rules[0]), r.want) << r.text;
    }
}

TEST(css_stylesheet, sort_is_stable_and_puts_higher_specificity_later) {
    css_rule_list rules;
    // The values of n record the source order, so the sorted dump shows where each rule came from.
    parse_css_stylesheet(substring("#id { n: 1 } p { n: 2 } .c { n: 3 } a { n: 4 } p.c { n: 5 } b { n: 6 }"),
                         rules);
    sort_rules(rules);
    EXPECT_EQ(describe_sheet(rules), "p{n:n:2;}a{n:n:4;}b{n:n:6;}.c{n:n:3;}p.c{n:n:5;}#id{n:n:1;}");
    // p and a both weigh 1, so neither is less than the other; b (1) against .c (256) is.
    EXPECT_FALSE(rule_less(rules[0], rules[1]));
    EXPECT_TRUE(rule_less(rules[2], rules[3]));
}

TEST(css_stylesheet, selector_list_stops_at_what_it_cannot_read) {
    const std::string text = "a b , .c :x";
    css_parser parser;
    parser.init(substring(text));
    std::vector<css_selector> selectors;
    parser.parse_selector_list(selectors);
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_EQ(describe_selector(selectors[0]), "a b");
    EXPECT_EQ(describe_selector(selectors[1]), ".c");
    // The space before the colon is already consumed and the colon itself is left for the caller.
    EXPECT_EQ(parser.current().kind, css_token_kind::colon);
}

// A selector of many compounds is read in a loop, not one call per compound.
TEST(css_stylesheet, long_descendant_chain_is_read_without_deep_recursion) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "a ";
    // The space after the last "a" must not add an empty compound.
    text += "{ x: y }";
    css_rule_list rules;
    parse_css_stylesheet(substring(text), rules);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].selector.compounds.size(), 200000u);
}

} // namespace
