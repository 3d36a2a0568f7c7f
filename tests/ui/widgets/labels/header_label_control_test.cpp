// Header labels: the three ASCII case transforms, and the "case" property's names.
#include "ui/widgets/labels/header_label_control.h"

#include <gtest/gtest.h>

#include "ui/widgets/support/widget_test_support.h"

namespace {

// Checks that a header label keeps its raw text and derives the shown text from it. The case can
// be set before or after the text, and a later change starts again from the raw text. The property
// accepts three exact names and leaves the case alone for the refused values.
TEST(header_label_control, transforms_only_ascii_letters_and_starts_title_words_at_spaces) {
    // In title case only a space starts a word, so x-ray and the word after a tab keep a small
    // letter, while wORLD loses its other capitals.
    struct row {
        header_case_t letter_case;
        const char* raw;
        const char* shown;
    } rows[] = {
        {header_case_t::title, "hello wORLD", "Hello World"},
        {header_case_t::title, "x-ray", "X-ray"},
        {header_case_t::title, "  two  spaces", "  Two  Spaces"},
        {header_case_t::title, "tab\tword", "Tab\tword"},
        {header_case_t::upper, "straße café", "STRAßE CAFé"},
        {header_case_t::lower, "ÀB Cd", "Àb cd"},
        {header_case_t::upper, "", ""},
    };
    for (const row& r : rows) {
        const SP<header_label_control> l(new header_label_control);
        l->set_case(r.letter_case);
        l->set_text(r.raw);
        EXPECT_EQ(l->text(), r.shown) << r.raw;
        EXPECT_EQ(l->raw_text(), r.raw);
    }
}

TEST(header_label_control, a_case_change_shows_the_raw_text_again) {
    const SP<header_label_control> l(new header_label_control);
    l->set_text("Pull requests");
    // No case was set, so this also fixes upper as the default.
    EXPECT_EQ(l->text(), "PULL REQUESTS");
    set_property(*l, "case", value("lower"));
    EXPECT_EQ(l->text(), "pull requests");
    set_property(*l, "case", value("title"));
    EXPECT_EQ(l->text(), "Pull Requests");
}

TEST(header_label_control, the_case_property_takes_only_its_exact_names) {
    const SP<header_label_control> l(new header_label_control);
    // Starting from lower, not the default, shows that a refused value does not reset the case.
    set_property(*l, "case", value("lower"));
    for (const value& refused : {value("Upper"), value("TITLE"), value(0), value(true), value()}) {
        set_property(*l, "case", refused);
        EXPECT_EQ(l->letter_case(), header_case_t::lower);
    }
    EXPECT_EQ(get_property(*l, "case").string_value(), "lower");
    l->set_case(header_case_t(7));
    // A case outside the enumeration has no name, so it reads back as null.
    EXPECT_TRUE(get_property(*l, "case").is_null());
}

} // namespace
