// Symbol kinds: keyword parsing and the class, letter and name tables, including the values outside
// them.
#include "ui/controls/kinds/symbol_kind.h"

#include <gtest/gtest.h>

#include "core/json/json_value.h"

// Checks the keyword parser and the three lookup tables for symbol kinds from both sides: what
// they accept, and what they give for anything else. Parsing hands its result to an out parameter,
// so the first test sets that parameter beforehand and looks at it afterwards as well as at the
// returned bool. The second test casts plain numbers to the enum, which lets it ask the tables
// about values that have no keyword.
TEST(symbol_kinds, keywords_parse_exactly_and_nothing_else_does) {
    const char* keywords[] = {"ambiguous",      "keyword",       "type",           "function",
                              "namespace",      "navigation",    "markup",         "variable",
                              "snippet",        "color_redish",  "color_orangish", "color_yellowish",
                              "color_greenish", "color_cyanish", "color_bluish",   "color_purplish",
                              "color_pinkish",  "color_dark",    "color_light"};
    for (size_t i = 0; i < std::size(keywords); ++i) {
        symbol_kind kind = symbol_kind::snippet;
        EXPECT_TRUE(parse_symbol_kind(value(keywords[i]), kind)) << keywords[i];
        // A keyword's place in the list is the number its kind must have, so reordering the
        // enumerators fails here: variable must be 7 and color_light 18.
        EXPECT_EQ(static_cast<size_t>(kind), i) << keywords[i];
    }
    // The last string is given its length, 9, so that the zero byte and the x after it stay in it;
    // a comparison that stopped at the zero would accept it as keyword.
    const value refused[] = {value("Keyword"),
                             value("keyword "),
                             value(""),
                             value(1),
                             value(),
                             value(value::array{value("keyword")}),
                             value(std::string("keyword\0x", 9))};
    for (const value& v : refused) {
        // Starting from markup makes it show if a refused value writes anything, even a default
        // kind.
        symbol_kind kind = symbol_kind::markup;
        EXPECT_FALSE(parse_symbol_kind(v, kind));
        EXPECT_EQ(kind, symbol_kind::markup);
    }
}

TEST(symbol_kinds, classes_letters_and_names_by_kind) {
    struct kind_case {
        int kind;
        const char* theme_class;
        uint32_t letter;
        const char* name; // null: an empty name with null ends
    };
    // 19 is the first number past the keywords; it and 255 must give the same answers as kind 0.
    const kind_case cases[] = {
        {0, "kind_container kind_ambiguous", 0, nullptr},
        {1, "kind_container kind_keyword", 'k', "Keyword"},
        {2, "kind_container kind_type", 't', "Type"},
        {3, "kind_container kind_function", 'f', "Function"},
        {4, "kind_container kind_namespace", 'a', "Namespace"},
        {5, "kind_container kind_navigation", 'n', "Navigation"},
        {6, "kind_container kind_markup", 'm', "Markup"},
        {7, "kind_container kind_variable", 'v', "Variable"},
        {8, "kind_container kind_snippet", 's', "Snippet"},
        {9, "kind_container kind_color_redish", 0, nullptr},
        {14, "kind_container kind_color_bluish", 0, nullptr},
        {18, "kind_container kind_color_light", 0, nullptr},
        {19, "kind_container kind_ambiguous", 0, nullptr},
        {255, "kind_container kind_ambiguous", 0, nullptr},
    };
    for (const kind_case& c : cases) {
        const auto kind = static_cast<symbol_kind>(c.kind);
        EXPECT_STREQ(symbol_kind_theme_class(kind), c.theme_class) << c.kind;
        EXPECT_EQ(symbol_kind_letter(kind), c.letter) << c.kind;
        const substring name = symbol_kind_name(kind);
        if (c.name) {
            EXPECT_EQ(name, substring(c.name)) << c.kind;
        } else {
            EXPECT_EQ(name.begin, nullptr) << c.kind;
            EXPECT_EQ(name.end, nullptr) << c.kind;
        }
    }
}
