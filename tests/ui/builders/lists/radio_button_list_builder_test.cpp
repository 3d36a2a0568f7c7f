// The radio list builder: same-sized lists relabelled and re-checked in place, other sizes
// replaced, an out-of-range choice checking nothing, and the latest change action on a click.
#include "ui/builders/lists/radio_button_list_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/tree/focus.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/toggles/checkbox_control.h"
#include "ui/widgets/toggles/radio_button_list_control.h"

namespace {

// Builds radio lists through create_or_update_child, create and update, then reads the resulting
// control tree back through box, checks and labels. The helpers cast without checking, so they fit
// only controls that radio_button_list_builder made. Each test applies a later builder to a
// control an earlier one made, because what an update keeps, replaces or clears matters as much as
// the first build.
radio_button_list_control& as_list(control& c) {
    return static_cast<radio_button_list_control&>(c);
}

checkbox_control& box(control& list, size_t i) {
    return static_cast<checkbox_control&>(*as_list(list).ordered_children()[i]);
}

// The result has one entry per child, so comparing it with a literal vector also pins the number
// of boxes.
std::vector<bool> checks(control& list) {
    std::vector<bool> out;
    for (size_t i = 0; i < as_list(list).ordered_children().size(); ++i)
        out.push_back(box(list, i).checked());
    return out;
}

// A box without a label control yields an empty string instead of a null dereference, so a missing
// label and an empty one look alike here.
std::vector<std::string> labels(control& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < as_list(list).ordered_children().size(); ++i)
        out.push_back(box(list, i).label() ? box(list, i).label()->text() : "");
    return out;
}

// The prefix is captured by value, so the returned function stays valid after the argument is
// gone.
radio_button_list_builder::label_function_type prefixed(std::string prefix) {
    return [prefix](uint64_t i) { return prefix + std::to_string(i); };
}

TEST(radio_button_list_builder, same_count_relabels_in_place_and_another_count_replaces) {
    radio_button_list_builder first(3, 1, prefixed("a"), nullptr);
    first.theme_class = "choices";
    const SP<control> made = create_or_update_child(&first, nullptr);
    EXPECT_EQ(checks(*made), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(labels(*made), (std::vector<std::string>{"a0", "a1", "a2"}));
    EXPECT_STREQ(made->class_text(), "choices");

    radio_button_list_builder second(3, 2, prefixed("b"), nullptr);
    const SP<control> kept = create_or_update_child(&second, made.get());
    // made still holds the first control, so equal pointers can only mean that the same control
    // was updated, not that a new one landed at a freed address.
    EXPECT_EQ(kept.get(), made.get());
    EXPECT_EQ(checks(*kept), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(labels(*kept), (std::vector<std::string>{"b0", "b1", "b2"}));
    EXPECT_EQ(static_cast<radio_button_list_control&>(*kept).selected(), 2u);

    // Without a label function the boxes keep what they showed.
    radio_button_list_builder unlabelled(3, 0, nullptr, nullptr);
    // The result can be dropped because kept still holds the control that was updated.
    create_or_update_child(&unlabelled, kept.get());
    EXPECT_EQ(labels(*kept), (std::vector<std::string>{"b0", "b1", "b2"}));

    radio_button_list_builder fewer(2, 0, prefixed("c"), nullptr);
    const SP<control> replaced = create_or_update_child(&fewer, kept.get());
    // kept is still alive, so its address cannot be handed out again and unequal pointers prove a
    // new control.
    EXPECT_NE(replaced.get(), kept.get());
    EXPECT_EQ(checks(*replaced), (std::vector<bool>{true, false}));
    EXPECT_FALSE(fewer.can_update(nullptr));
}

TEST(radio_button_list_builder, a_choice_past_the_last_checks_nothing) {
    // 3 is the first index past a list of three boxes; the other two lie further out.
    for (uint64_t selected : {3u, 4u, 1000u}) {
        SCOPED_TRACE(selected);
        radio_button_list_builder b(3, selected, prefixed("x"), nullptr);
        const SP<control> made = b.create();
        EXPECT_EQ(checks(*made), (std::vector<bool>{false, false, false}));
        // Checking box 0 first gives the next update something to clear. Without this step the
        // list would already be unchecked, and an update that did nothing would pass too.
        radio_button_list_builder back(3, 0, nullptr, nullptr);
        back.update(*made);
        b.update(*made);
        EXPECT_EQ(checks(*made), (std::vector<bool>{false, false, false}));
    }
}

TEST(radio_button_list_builder, a_click_runs_the_latest_change_action_and_moves_the_check) {
    // A hook that does nothing stands in for the native focus call during the clicks. It is set
    // through a free function and so outlasts the test, which is why the last line puts nullptr
    // back.
    set_native_focus_hook([](px_window_t*) {});
    std::vector<std::string> heard;
    radio_button_list_builder first(3, 0, nullptr,
                                    [&](uint64_t i) { heard.push_back("old" + std::to_string(i)); });
    const SP<control> made = first.create();
    radio_button_list_builder second(3, 0, nullptr,
                                     [&](uint64_t i) { heard.push_back("new" + std::to_string(i)); });
    second.update(*made);
    box(*made, 2).toggle();
    // A single entry shows that the second action replaced the first instead of joining it, and
    // that it receives the zero-based index of the box.
    EXPECT_EQ(heard, (std::vector<std::string>{"new2"}));
    EXPECT_EQ(checks(*made), (std::vector<bool>{false, false, true}));

    // An empty action is allowed: the check still moves.
    radio_button_list_builder silent(3, 2, nullptr, nullptr);
    silent.update(*made);
    box(*made, 1).toggle();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(checks(*made), (std::vector<bool>{false, true, false}));
    set_native_focus_hook(nullptr);
}

} // namespace
