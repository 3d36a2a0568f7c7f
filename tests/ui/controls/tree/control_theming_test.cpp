// Theming controls through the test theme: attribute changes matching subtrees again (parent
// selectors on hovered ancestors), the class text by pointer, resets on class and theme changes,
// precedence, and animated and keyframed values started as themes start them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/concurrency/clock.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/property_animation.h"

using namespace theme_attribute;

namespace {

class control_theming : public ::testing::Test {
protected:
    control_theming() { set_animation_clock(&clock); }
    ~control_theming() override { set_animation_clock(nullptr); }

    // A root carrying the theme, in a window.
    SP<probe_control> themed_root() {
        SP<probe_control> root(new probe_control("root"));
        root->set_theme(theme.get());
        window.set_root_control(root.get());
        return root;
    }

    SP<probe_control> add(control& parent, const char* class_text) {
        SP<probe_control> c(new probe_control(class_text));
        c->set_class(class_text);
        parent.add_child(c.get());
        return c;
    }

    manual_tick_clock clock{10000};
    SP<fake_theme> theme{new fake_theme};
    fake_window window;
};

std::vector<std::string> class_names(const std::vector<const control*>& controls) {
    std::vector<std::string> out;
    for (const control* c : controls)
        out.push_back(c->class_name());
    return out;
}

} // namespace

// Hover on a button reaches a label anywhere below it whose rule names the hovered button among its
// parent selectors; the label's own attributes do not change.
TEST_F(control_theming, hover_on_a_parent_rematches_descendants_that_name_it) {
    theme->add("label_control").set("caption", value("plain"));
    theme->add("label_control").set("caption", value("under hover")).parent("button_control", hover);
    theme->add("label_control")
        .set("caption", value("in a disabled row"))
        .parent("row", 0)
        .parent("button_control", disabled);
    SP<probe_control> root = themed_root();
    SP<probe_control> button = add(*root, "button_control");
    SP<probe_control> box = add(*button, "box");
    SP<probe_control> label = add(*box, "label_control");
    EXPECT_EQ(label->caption, "plain");

    theme->matched.clear();
    button->add_attributes(hover, true);
    EXPECT_EQ(label->caption, "under hover");
    EXPECT_EQ(label->attributes(), 0u);
    // Children are matched before their parent.
    EXPECT_EQ(class_names(theme->matched),
              (std::vector<std::string>{"label_control", "box", "button_control"}));

    button->remove_attributes(hover, true);
    EXPECT_EQ(label->caption, "plain");

    // "parents": [row, disabled button] needs a disabled button above the label and a row above it.
    button->add_attributes(disabled, false);
    EXPECT_EQ(label->caption, "plain");
    SP<probe_control> row = add(*root, "row");
    root->remove_child(button.get());
    row->add_child(button.get());
    EXPECT_EQ(label->caption, "in a disabled row");
    button->set_attributes(disabled, false, false);
    EXPECT_EQ(label->caption, "plain");
}

TEST_F(control_theming, attribute_operations_change_the_bits_and_rematch_only_on_change) {
    SP<probe_control> root = themed_root();
    SP<probe_control> c = add(*root, "probe_control");
    const int before = theme->matches;
    EXPECT_FALSE(c->set_attribute_mask(0, false));
    c->remove_attributes(hover, false);
    EXPECT_EQ(theme->matches, before);
    c->add_attributes(hover | selected, false);
    EXPECT_EQ(c->attributes(), hover | selected);
    c->toggle_attributes(hover | pressed, false);
    EXPECT_EQ(c->attributes(), selected | pressed);
    c->set_attributes(selected, false, false);
    EXPECT_EQ(c->attributes(), pressed);
    EXPECT_EQ(theme->matches, before + 3);
    c->set_lightness_attributes(rgba8{0xFF0D0D0D});
    EXPECT_EQ(c->attributes(), pressed | file_dark);
}

// The class text is kept by pointer: the same pointer changes nothing even after its text changed.
TEST_F(control_theming, set_class_with_the_same_pointer_does_nothing) {
    theme->add("first").set("spacing", value(1.0));
    theme->add("second").set("spacing", value(2.0));
    SP<probe_control> root = themed_root();
    char text[16] = "first";
    SP<probe_control> c(new probe_control);
    c->set_class(text);
    root->add_child(c.get());
    EXPECT_EQ(c->spacing, 1);
    const int matches = theme->matches;
    std::strcpy(text, "second");
    c->set_class(text);
    EXPECT_EQ(theme->matches, matches);
    EXPECT_EQ(c->spacing, 1);
    static const char other[] = "second";
    c->set_class(other);
    EXPECT_EQ(c->spacing, 2);
    EXPECT_EQ(c->class_name(), std::string("second"));
}

// A class or theme change first puts back what the old rules set, running animations included, and
// the hook runs even when no new rule matched.
TEST_F(control_theming, class_and_theme_changes_reset_the_old_values) {
    theme->add("first").set("caption", value("first caption")).set("margin", value(2.0));
    theme->add("first", hover).animate("spacing", value(10.0), 5);
    theme->add("second").set("margin", value(5.0));
    SP<probe_control> root = themed_root();
    SP<probe_control> c = add(*root, "first");
    c->add_attributes(hover, true);
    ASSERT_NE(c->find_animation("spacing"), nullptr);
    clock.advance(1000);
    c->advance_animations(animation_time());
    EXPECT_EQ(c->spacing, 5);

    const int applied = c->theme_applied;
    c->set_class("second");
    EXPECT_EQ(c->caption, "");
    EXPECT_EQ(c->spacing, 0);
    EXPECT_EQ(c->find_animation("spacing"), nullptr);
    EXPECT_EQ(c->margin, (rect{5, 5, 5, 5}));
    EXPECT_EQ(c->theme_applied, applied + 1);
    c->set_class("unknown");
    EXPECT_EQ(c->margin, rect{});
    EXPECT_EQ(c->theme_applied, applied + 2);

    SP<fake_theme> other(new fake_theme);
    other->add("unknown").set("caption", value("other theme"));
    c->set_class("second");
    root->set_theme(other.get());
    EXPECT_EQ(c->margin, rect{});
    EXPECT_EQ(c->caption, "");
    c->set_class("unknown");
    EXPECT_EQ(c->caption, "other theme");
}

// Per property the last matching rule wins, and the property is set once.
TEST_F(control_theming, the_later_rule_wins_and_sets_once) {
    theme->add("probe_control").set("spacing", value(0.3)).set("caption", value("early"));
    theme->add("probe_control", hover).set("spacing", value(9.0));
    theme->add("probe_control").set("spacing", value(1.0));
    SP<probe_control> root = themed_root();
    SP<probe_control> c(new probe_control);
    root->add_child(c.get());
    EXPECT_EQ(c->spacing, 1);
    EXPECT_EQ(c->spacing_sets, 1);
    EXPECT_EQ(c->caption, "early");
}

TEST_F(control_theming, a_missing_plain_property_is_logged) {
    theme->add("target").set("no_such", value(1)).animate("also_missing", value(1), 1);
    SP<probe_control> root = themed_root();
    add(*root, "first target");
    EXPECT_EQ(theme->log,
              (std::vector<std::string>{"no such prop no_such when matching target against first target"}));
}

// The first theming of a control sets animated values at once; later attribute changes animate from
// the current value at the clock's time, and a target already reached starts nothing.
TEST_F(control_theming, animated_values_jump_first_then_move) {
    theme->add("probe_control").animate("spacing", value(0.0), 10);
    theme->add("probe_control", hover).animate("spacing", value(10.0), 5, true);
    theme->add("probe_control", selected).animate("spacing", value(0.0), 10);
    SP<probe_control> root = themed_root();
    SP<probe_control> c(new probe_control);
    c->add_attributes(hover, false);
    root->add_child(c.get());
    EXPECT_EQ(c->spacing, 10);
    EXPECT_TRUE(c->animations().empty());

    c->remove_attributes(hover, true);
    ASSERT_NE(c->find_animation("spacing"), nullptr);
    EXPECT_EQ(window.animated, (std::vector<control*>{c.get()}));
    clock.advance(500);
    EXPECT_TRUE(c->advance_animations(animation_time()));
    EXPECT_EQ(c->spacing, 5);

    // Hover again half-way: the new animation starts from 5, smoothstep over one second.
    c->add_attributes(hover, true);
    EXPECT_EQ(c->animations().size(), 1u);
    clock.advance(250);
    c->advance_animations(animation_time());
    EXPECT_NEAR(c->spacing, 5 + 5 * 0.15625, 1e-9);
    clock.advance(750);
    EXPECT_FALSE(c->advance_animations(animation_time()));
    EXPECT_EQ(c->spacing, 10);

    // Selected keeps the value at 0 once there; selecting again animates nothing.
    c->set_attribute_mask(selected, true);
    clock.advance(2000);
    c->advance_animations(animation_time());
    EXPECT_EQ(c->spacing, 0);
    c->set_attribute_mask(0, true);
    EXPECT_TRUE(c->animations().empty());
}

// Looping keyframes run from the first theming on; a non-looping value shows its last frame at once
// unless animated; the same keyframes applied again keep the running animation and its phase.
TEST_F(control_theming, keyframed_values_loop_or_show_their_last_frame) {
    theme->add("spinner").keyframes("caption", {value("a"), value("b"), value("c")}, 0.1);
    theme->add("flash").keyframes("caption", {value("x"), value("y")}, 0.1, false);
    SP<probe_control> root = themed_root();
    SP<probe_control> spinner = add(*root, "spinner");
    SP<probe_control> flash = add(*root, "flash");
    EXPECT_TRUE(flash->animations().empty());
    EXPECT_EQ(flash->caption, "y");
    control_animation* running = spinner->find_animation("caption");
    ASSERT_NE(running, nullptr);
    clock.advance(150);
    spinner->advance_animations(animation_time());
    EXPECT_EQ(spinner->caption, "b");
    spinner->add_attributes(hover, true);
    EXPECT_EQ(spinner->find_animation("caption"), running);
    clock.advance(100);
    spinner->advance_animations(animation_time());
    EXPECT_EQ(spinner->caption, "c");

    flash->add_attributes(hover, true);
    ASSERT_NE(flash->find_animation("caption"), nullptr);
    flash->advance_animations(animation_time());
    EXPECT_EQ(flash->caption, "x");
    clock.advance(250);
    EXPECT_FALSE(flash->advance_animations(animation_time()));
    EXPECT_EQ(flash->caption, "y");
}

// A plain value cancels a running animation of its property before it is set.
TEST_F(control_theming, a_plain_value_stops_the_animation_of_its_property) {
    theme->add("probe_control").set("spacing", value(2.0));
    theme->add("probe_control", hover).animate("spacing", value(10.0), 1);
    SP<probe_control> root = themed_root();
    SP<probe_control> c = add(*root, "probe_control");
    c->add_attributes(hover, true);
    ASSERT_NE(c->find_animation("spacing"), nullptr);
    c->remove_attributes(hover, true);
    EXPECT_EQ(c->find_animation("spacing"), nullptr);
    EXPECT_EQ(c->spacing, 2);
    EXPECT_TRUE(window.animated.empty());
}
