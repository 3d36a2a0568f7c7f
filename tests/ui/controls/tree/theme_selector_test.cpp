// The selector test of theme rules: class words in order and whole, attribute bits required and
// excluded.
#include <gtest/gtest.h>

#include "ui/controls/support/probe_control.h"
#include "ui/controls/tree/theme_selector.h"

// Selector words must appear in the class text in the same order, but other words may stand
// between them. Each selector word uses up one class word: "a a" fails on "a" and matches "a b a".
// A selector without words asks for nothing and matches.
TEST(class_words_match, words_must_occur_whole_and_in_order) {
    struct row {
        const char* selector;
        const char* class_text;
        bool match;
    };
    const row rows[] = {
        {"tab", "tab", true},
        {"tab", "tab_control", false},
        {"tab_control", "tab", false},
        {"tab", "tab_control tab", true},
        {"tab", "mytab", false},
        {"kind_container kind_function", "kind_container kind_function", true},
        {"kind_container kind_function", "kind_container other kind_function", true},
        {"kind_container kind_function", "kind_function kind_container", false},
        {"kind_container", "kind_function kind_container", true},
        {"a b", "a", false},
        {"a a", "a", false},
        {"a a", "a b a", true},
        {"a", "  b   a  ", true},
        {"a  b", "a b", true},
        {"", "anything", true},
        {"   ", "anything", true},
        {"a", "", false},
        // Only spaces separate words: a tab is part of the word it stands in.
        {"a", "a\tb", false},
        {"a\tb", "a\tb", true},
        {"a b", "a\tb", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(class_words_match(r.selector, r.class_text), r.match)
            << r.selector << " / " << r.class_text;
}

// With 0x9 added to the control, required 0x9 matches but 0x3 does not, since bit 0x2 is absent:
// every required bit must be set, while a single excluded bit that is set refuses the control. The
// row with 0x100000000 needs all 64 bits, as cut to 32 it would be 0 and match.
TEST(theme_rule_matches, tests_bits_then_the_class_name) {
    SP<probe_control> c(new probe_control);
    c->add_attributes(0x1 | 0x8, false);
    struct row {
        const char* class_text;
        uint64_t required;
        uint64_t excluded;
        bool match;
    };
    const row rows[] = {
        {"", 0, 0, true},
        {"probe_control", 0, 0, true},
        {"label_control", 0, 0, false},
        {"probe_control", 0x1, 0, true},
        {"probe_control", 0x9, 0, true},
        {"probe_control", 0x3, 0, false},
        {"probe_control", 0, 0x2, true},
        {"probe_control", 0, 0x8, false},
        {"", 0x1, 0x8, false},
        {"", 0x100000000, 0, false},
    };
    for (const row& r : rows) {
        const theme_selector s{r.class_text, r.required, r.excluded};
        EXPECT_EQ(theme_rule_matches(s, *c), r.match)
            << r.class_text << " " << r.required << " " << r.excluded;
        // The member function must give the same answer as the free function for each row.
        EXPECT_EQ(s.matches(*c), r.match);
    }
    // The class text, once set, replaces the record's name.
    static const char text[] = "button_control  probe_control";
    // The text has two spaces between its words and the selector below has one, so the match has
    // to go by words and not by characters.
    c->set_class(text);
    EXPECT_TRUE(theme_rule_matches({"button_control probe_control", 0, 0}, *c));
    EXPECT_FALSE(theme_rule_matches({"probe_control button_control", 0, 0}, *c));
}
