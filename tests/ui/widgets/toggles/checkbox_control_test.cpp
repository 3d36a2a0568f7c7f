// Check boxes: toggling at the press, the "toggle_selected" command, on_toggle deciding, the
// disabled state (no toggling, no focus), and the box and caption placed in the middle.
#include "ui/widgets/toggles/checkbox_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// The click count tells the kind of event: 0 is a release, 1 a press and 2 the second press of a
// double click.
px_event_t button_event(int32_t button, int32_t click_count) {
    return mouse_button_event(nullptr, {5, 5}, button, click_count);
}

void run_toggle_command(checkbox_control& c) {
    // A failed ASSERT leaves only this helper, not the test that called it. It still prevents the
    // call through a null command.
    command* toggle = c.find_command("toggle_selected");
    ASSERT_NE(toggle, nullptr);
    toggle->run(value());
}

// A window whose root holds two check boxes.
class checkbox_control_test : public widget_font_test {
protected:
    void SetUp() override {
        // An empty hook stands in for moving the native focus, as the fake window has no native
        // one behind it.
        set_native_focus_hook([](px_window_t*) {});
        root = new counting_parent;
        w.set_root_control(root.get());
        // One box starts unchecked and the other checked, so tests can watch a change in either
        // direction.
        first = new checkbox_control(false);
        second = new checkbox_control(true);
        root->add_child(first.get());
        root->add_child(second.get());
    }
    void TearDown() override { set_native_focus_hook(nullptr); }

    // Declared before the controls, so it is destroyed after them: members go in reverse order.
    fake_window w;
    SP<counting_parent> root;
    SP<checkbox_control> first, second;
};

TEST_F(checkbox_control_test, a_primary_press_toggles_and_the_release_does_nothing_more) {
    EXPECT_FALSE(first->checked());
    EXPECT_TRUE(second->checked());
    EXPECT_TRUE(first->handle_event(button_event(px_button_left, 1)));
    EXPECT_TRUE(first->checked());
    // The release is reported as handled although it changes nothing, whereas a press of the right
    // button is not taken at all.
    EXPECT_TRUE(first->handle_event(button_event(px_button_left, 0)));
    EXPECT_TRUE(first->checked());
    EXPECT_FALSE(first->handle_event(button_event(px_button_right, 1)));
    EXPECT_TRUE(first->checked());
    // A double press toggles again.
    EXPECT_TRUE(first->handle_event(button_event(px_button_left, 2)));
    EXPECT_FALSE(first->checked());
    // Toggling moves the window's focus to the check box.
    EXPECT_TRUE(is_focused(*first));
    // The command takes the same path as a press: it toggles and also moves the focus, here away
    // from the first box.
    run_toggle_command(*second);
    EXPECT_FALSE(second->checked());
    EXPECT_TRUE(is_focused(*second));
}

TEST_F(checkbox_control_test, a_disabled_box_ignores_presses_and_the_command_and_takes_no_focus) {
    second->set_disabled(true);
    // A disabled box still reports the press as handled; it only refuses to change.
    EXPECT_TRUE(second->handle_event(button_event(px_button_left, 1)));
    run_toggle_command(*second);
    EXPECT_TRUE(second->checked());
    EXPECT_FALSE(second->is_focusable());
    EXPECT_TRUE(first->is_focusable());
    control_list focusable;
    root->collect_focusable(focusable);
    ASSERT_EQ(focusable.size(), 1u);
    EXPECT_EQ(focusable[0].get(), first.get());
    second->set_disabled(false);
    run_toggle_command(*second);
    EXPECT_FALSE(second->checked());
}

TEST_F(checkbox_control_test, on_toggle_decides_the_new_state) {
    std::vector<bool> asked;
    // The callback gets the state before the toggle, and its return value becomes the new state.
    // Returning false keeps the box unchecked, so both calls are asked with false.
    first->on_toggle = [&](bool checked) {
        asked.push_back(checked);
        return false;
    };
    first->toggle();
    first->toggle();
    EXPECT_FALSE(first->checked());
    EXPECT_EQ(asked, (std::vector<bool>{false, false}));
    second->on_toggle = [](bool) { return true; };
    second->toggle();
    EXPECT_TRUE(second->checked());
}

TEST_F(checkbox_control_test, the_box_and_caption_are_centred_on_the_whole_height) {
    first->box().set_content_margin({13, 13, 0, 0});
    const measure_result bare = first->measure({200, 40});
    // The width is the 13 of the box plus the default box margin of 6. The offered 200 by 40 does
    // not stretch it.
    EXPECT_EQ(bare.minimum, (vec2{19, 13}));
    EXPECT_EQ(bare.preferred, bare.minimum);
    first->set_content_margin({2, 0, 1, 0});
    first->set_label("Sign commits");
    ASSERT_NE(first->label(), nullptr);
    const vec2 caption = first->label()->measure({200, 40}).preferred;
    const measure_result m = first->measure({200, 40});
    // 2 + 13 + 6 + 1 = 22 goes to margins and box, and the caption's width is added. The taller of
    // the box and the caption sets the height.
    EXPECT_EQ(m.minimum, (vec2{22 + caption.x, std::max(caption.y, 13.0)}));
    first->set_bounds({0, 0, 120, 21});
    first->on_layout();
    // (21 - 13) / 2 = 4 puts the box at 4 to 17. It ends at 15 across, and the margin of 6 then
    // starts the label at 21.
    EXPECT_EQ(first->box().bounds(), (rect{2, 4, 15, 17}));
    const rect label = first->label()->bounds();
    EXPECT_EQ(label.x0, 21);
    EXPECT_EQ(label.x1, 21 + caption.x);
    // Rounded down to a whole unit: a caption 14 high would give 10.5 - 7 = 3.5 and start at 3.
    EXPECT_EQ(label.y0, std::floor(10.5 - caption.y / 2));
    first->set_label("Sign");
    EXPECT_EQ(first->label()->text(), "Sign");
    // A second set_label changes the existing label. A new one added beside it would show up as a
    // further sibling.
    EXPECT_EQ(first->box().next_sibling(), first->label());
    EXPECT_EQ(first->label()->next_sibling(), nullptr);
}

TEST_F(checkbox_control_test, box_margin_is_scaled_and_a_change_tells_the_parent) {
    // Building the tree may already have counted changes, so the count starts from zero here.
    root->measure_changes = 0;
    set_property(*first, "box_margin", value(8));
    set_property(*first, "box_margin", value(8));
    EXPECT_EQ(first->box_margin(), 8);
    // Setting the same margin twice tells the parent once, as only a real change needs a new
    // layout.
    EXPECT_EQ(root->measure_changes, 1);
    EXPECT_STREQ(first->box().class_name(), "checkbox_box_control");
}

TEST_F(checkbox_control_test, set_box_margin_compares_the_scaled_margin) {
    // The boxes were made in SetUp, before this scale took effect, so they still hold a margin of
    // 6.
    const ui_scale_guard scale(1.5);
    root->measure_changes = 0;
    // 4 at 1.5 is the 6 the box was made with: nothing to lay out again.
    first->set_box_margin(4);
    EXPECT_EQ(first->box_margin(), 6);
    EXPECT_EQ(root->measure_changes, 0);
    // 5 at 1.5 is 7.5, rounded away from zero.
    first->set_box_margin(5);
    EXPECT_EQ(first->box_margin(), 8);
    EXPECT_EQ(root->measure_changes, 1);
    // Without a parent the margin is stored all the same.
    SP<checkbox_control> alone(new checkbox_control(false));
    alone->set_box_margin(2);
    // 2 at 1.5 is 3. There is no parent to tell, and the setter has to cope with that.
    EXPECT_EQ(alone->box_margin(), 3);
}

} // namespace
