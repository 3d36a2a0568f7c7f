// Tab and Shift+Tab among focusable controls: wrapping, modifiers, an open completion list, a single
// focusable control, key releases, and hidden candidates, which are each tried once.
#include "ui/controls/tree/focus_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/tree/focus.h"

namespace {

// Stands in for a text field that can show a completion list, the one state in which Tab must stay
// with the field.
class focusable_probe : public probe_control {
public:
    using probe_control::probe_control;
    bool completion_open = false;
    bool is_focusable() override { return true; }
    bool query_context(const context_rule& query) override {
        // Answers true only for an open list and an operand of true; an operand of false gets
        // false even while the list is closed. Other keys go to the base.
        if (query.key == "auto_complete_visible")
            return completion_open && query.operand.is_boolean() && query.operand.boolean_value();
        return probe_control::query_context(query);
    }
};

// Builds a press or a release of Tab. Tests for other keys start from this event and replace its
// key code.
px_event_t tab(bool down, uint32_t modifiers = 0) {
    px_event_t e(px_event_key, nullptr);
    e.key.down = down;
    e.key.key_code = px_key_tab;
    e.key.modifiers = modifiers;
    return e;
}

// root > group > f0 .. f(n-1), every one focusable; those named in hidden are invisible.
struct tab_tree {
    fake_window window;
    SP<probe_control> root;
    SP<probe_control> group;
    std::vector<SP<focusable_probe>> fields;

    // Each number in hidden is used directly as an index into fields, so it must lie between 0 and
    // count - 1. Fields are hidden before the window gets the root, so no focus has been given
    // yet.
    tab_tree(int count, std::vector<int> hidden = {}) {
        root = SP<probe_control>(new probe_control("root"));
        group = SP<probe_control>(new probe_control("group"));
        root->add_child(group.get());
        for (int i = 0; i < count; ++i) {
            fields.emplace_back(new focusable_probe("f" + std::to_string(i)));
            group->add_child(fields.back().get());
        }
        for (int i : hidden)
            fields[size_t(i)]->set_visible(false);
        // The focus is judged through the window as well as the links, so the tree has to be
        // attached before any test asks for it.
        window.set_root_control(root.get());
    }

    // The focused field's index, -1 for none.
    int focused() const {
        for (size_t i = 0; i < fields.size(); ++i)
            if (is_focused(*fields[i]))
                return int(i);
        return -1;
    }
};

} // namespace

TEST(handle_tab_navigation, tab_and_shift_tab_move_and_wrap) {
    tab_tree t(4);
    control* out = nullptr;
    // With no starting point the search begins before the first field, so one press lands on index
    // 0.
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true), &out));
    EXPECT_EQ(t.focused(), 0) << "nothing focused: the first";
    EXPECT_EQ(out, t.fields[0].get());
    // Going back from 0 among four fields wraps to 3, and the next forward press wraps to 0 again.
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true, px_mod_shift), &out));
    EXPECT_EQ(t.focused(), 3) << "Shift+Tab from the first: the last";
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true), &out));
    EXPECT_EQ(t.focused(), 0);
    // The out parameter is optional; a null pointer still moves the focus.
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true), nullptr));
    EXPECT_EQ(t.focused(), 1);
    // The release reports true so that it is not passed on after its press was used, but it must
    // not move the focus a second time.
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(false), &out)) << "the release is swallowed";
    EXPECT_EQ(t.focused(), 1);
}

TEST(handle_tab_navigation, leaves_other_keys_a_completion_list_and_a_lone_field_alone) {
    tab_tree t(3);
    focus(*t.fields[1]);
    // Shift is the only modifier accepted: Ctrl+Tab is refused, and so is Shift combined with Alt.
    EXPECT_FALSE(handle_tab_navigation(*t.root, tab(true, px_mod_ctrl), nullptr));
    EXPECT_FALSE(handle_tab_navigation(*t.root, tab(true, px_mod_shift | px_mod_alt), nullptr));
    px_event_t enter = tab(true);
    enter.key.key_code = px_key_enter;
    EXPECT_FALSE(handle_tab_navigation(*t.root, enter, nullptr));
    // Set on the focused field. Both the press and the release are now declined, so the field gets
    // the complete key stroke.
    t.fields[1]->completion_open = true;
    EXPECT_FALSE(handle_tab_navigation(*t.root, tab(true), nullptr));
    EXPECT_FALSE(handle_tab_navigation(*t.root, tab(false), nullptr));
    EXPECT_EQ(t.focused(), 1);

    tab_tree lone(1);
    // Declined although nothing is focused yet: a single candidate leaves nowhere to move.
    EXPECT_FALSE(handle_tab_navigation(*lone.root, tab(true), nullptr));
}

TEST(handle_tab_navigation, hidden_fields_are_passed_over_however_many_in_a_row) {
    // Only 0 and 6 are visible, so one press has to step over five candidates in a row; the next
    // wraps from 6 to 0, and Shift+Tab crosses the same gap backwards.
    tab_tree t(7, {1, 2, 3, 4, 5});
    focus(*t.fields[0]);
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true), nullptr));
    EXPECT_EQ(t.focused(), 6);
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true), nullptr));
    EXPECT_EQ(t.focused(), 0);
    EXPECT_TRUE(handle_tab_navigation(*t.root, tab(true, px_mod_shift), nullptr));
    EXPECT_EQ(t.focused(), 6);
}

TEST(handle_tab_navigation, with_no_other_visible_field_the_key_goes_on_to_the_focused_one) {
    // Every candidate other than the start is hidden, so the search must end after one round and
    // leave the focus at 0 instead of circling.
    tab_tree t(6, {1, 2, 3, 4, 5});
    focus(*t.fields[0]);
    EXPECT_FALSE(handle_tab_navigation(*t.root, tab(true), nullptr));
    EXPECT_EQ(t.focused(), 0);

    // A hidden ancestor hides its fields too; with nothing focused none can take the focus.
    tab_tree u(3);
    // The fields keep their own visible flags; only the group is hidden, so checking a candidate's
    // own flag would not be enough.
    u.group->set_visible(false);
    EXPECT_FALSE(handle_tab_navigation(*u.root, tab(true), nullptr));
    EXPECT_EQ(u.focused(), -1);
}
