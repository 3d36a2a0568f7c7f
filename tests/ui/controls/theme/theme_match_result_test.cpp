// Theme match results and the theme operations of a control: one entry per property, the 64-index
// limit, rematching, and resets that spare what a control refuses from themes.
#include "ui/controls/theme/theme_match_result.h"

#include <gtest/gtest.h>

#include "ui/controls/support/fake_theme.h"
#include "ui/controls/support/probe_control.h"

namespace {

// A property outside any class table. Its index is set by hand, so a test can pick both ends of
// the allowed range and the first index past it.
struct indexed_property : property {
    explicit indexed_property(uint32_t i) : property("p" + std::to_string(i)) { index = i; }
    value get_value(const property_holder&) const override { return value(); }
    void set_value(property_holder&, const value&) const override {}
    bool is_default(const property_holder&) const override { return true; }
    void reset_to_default(property_holder&) const override {}
};

} // namespace

TEST(theme_match, a_later_value_replaces_the_entry_and_indexes_past_63_are_refused) {
    indexed_property first(0), last(63), past(64);
    theme_match_result result;
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(result.set(first, value(1)));
    EXPECT_TRUE(result.set(last, value(2), theme_value_kind::animated));
    // Setting the same property again keeps its place in the list: entry 0 now holds 3, and the
    // size stays 2.
    EXPECT_TRUE(result.set(first, value(3)));
    EXPECT_FALSE(result.set(past, value(4)));
    ASSERT_EQ(result.entries().size(), 2u);
    EXPECT_TRUE(result.entries()[0].setting.equals(value(3)));
    EXPECT_EQ(result.entries()[1].kind, theme_value_kind::animated);
    EXPECT_TRUE(result.contains(first));
    EXPECT_TRUE(result.contains(last));
    EXPECT_FALSE(result.contains(past));
}

TEST(theme_match, a_new_theme_resets_what_the_control_accepts_and_matches_again) {
    // The test holds both themes for its whole length, as set_theme is given plain pointers.
    SP<fake_theme> first(new fake_theme), second(new fake_theme);
    first->add("probe_control").set("caption", value("first"));
    first->add("probe_control").set("spacing", value(2.0));
    second->add("probe_control").set("margin", value(1.0));
    SP<probe_control> c(new probe_control);
    c->refused_property = "spacing";
    c->set_theme(first.get());
    EXPECT_EQ(c->caption, "first");
    EXPECT_EQ(c->spacing, 0.0); // refused
    // Written straight to the field, past any theme. The value 5 differs from the default 0, so a
    // wrong reset by the next theme would show.
    c->spacing = 5;

    c->set_theme(second.get());
    EXPECT_EQ(c->caption, "");
    EXPECT_EQ(c->spacing, 5.0); // refused values are neither set nor reset
    // The single number 1.0 fills all four sides of the margin.
    EXPECT_TRUE(c->margin == (rect{1, 1, 1, 1}));
    EXPECT_EQ(c->theme_changes, 2);

    // The result tells whether a rule matched: true while second has its margin rule, false once
    // its rules are gone, and false again without a theme.
    EXPECT_TRUE(c->rematch(false));
    second->rules.clear();
    EXPECT_FALSE(c->rematch(false));
    c->set_theme(nullptr);
    EXPECT_FALSE(c->rematch(false));
    EXPECT_TRUE(c->margin == rect{});
}
