// Radio lists: one checked box, on_select before the move, and a click on the checked one.
#include "ui/widgets/toggles/radio_button_list_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/tree/focus.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/toggles/checkbox_control.h"

namespace {

// The cast is unchecked, so each child of the list must be a checkbox_control and i must be below
// the number of children.
checkbox_control& box(radio_button_list_control& list, size_t i) {
    return static_cast<checkbox_control&>(*list.ordered_children()[i]);
}

// Reads the boxes in child order, so position i in the result is the same index that on_select
// reports and selected() returns.
std::vector<bool> checks(radio_button_list_control& list) {
    std::vector<bool> out;
    for (size_t i = 0; i < list.ordered_children().size(); ++i)
        out.push_back(box(list, i).checked());
    return out;
}

TEST(radio_button_list_control, clicking_moves_the_check_and_the_checked_one_stays_checked) {
    set_native_focus_hook([](px_window_t*) {});
    const SP<radio_button_list_control> list(new radio_button_list_control(3, 1));
    EXPECT_EQ(checks(*list), (std::vector<bool>{false, true, false}));
    std::vector<uint64_t> selected;
    std::vector<uint64_t> selected_before;
    // The callback asks the list for its selection while the call is still running. Starting from
    // box 1, toggles of 2, 2 and 0 report those indexes, while the selection seen inside the calls
    // is 1, 2 and 2.
    list->on_select = [&](uint64_t i) {
        selected.push_back(i);
        selected_before.push_back(list->selected());
    };
    box(*list, 2).toggle();
    EXPECT_EQ(checks(*list), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(list->selected(), 2u);
    // A second toggle of the checked box must not clear it, or the list would have no choice left.
    // It is still reported through on_select, hence the repeated 2 below.
    box(*list, 2).toggle();
    EXPECT_EQ(checks(*list), (std::vector<bool>{false, false, true}));
    box(*list, 0).toggle();
    EXPECT_EQ(checks(*list), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(selected, (std::vector<uint64_t>{2, 2, 0}));
    // Told before the check moves.
    EXPECT_EQ(selected_before, (std::vector<uint64_t>{1, 2, 2}));
    set_native_focus_hook(nullptr);
}

TEST(radio_button_list_control, labels_go_to_their_box_and_an_index_past_the_end_is_ignored) {
    const SP<radio_button_list_control> list(new radio_button_list_control(2, 0));
    list->set_label(1, "Rebase");
    // With two boxes the valid indexes are 0 and 1, so 2 is the first one past the end.
    list->set_label(2, "Nowhere");
    EXPECT_EQ(box(*list, 0).label(), nullptr);
    ASSERT_NE(box(*list, 1).label(), nullptr);
    EXPECT_EQ(box(*list, 1).label()->text(), "Rebase");
    EXPECT_EQ(list->orientation(), linear_container_control::column);
    EXPECT_EQ(list->get_class_record().parent(), &linear_container_control::class_record());
}

TEST(radio_button_list_control, a_managed_box_added_later_takes_the_next_index) {
    const SP<radio_button_list_control> list(new radio_button_list_control(1, 0));
    const SP<checkbox_control> extra(new checkbox_control(false));
    list->add_managed_child(extra.get());
    std::vector<uint64_t> selected;
    list->on_select = [&](uint64_t i) { selected.push_back(i); };
    // The event goes straight to the box, without a window, so the list can only report index 1 if
    // adding the child also connected it.
    extra->handle_event(mouse_button_event(nullptr, {5, 5}, px_button_left, 1));
    EXPECT_EQ(selected, (std::vector<uint64_t>{1}));
    EXPECT_EQ(checks(*list), (std::vector<bool>{false, true}));
}

} // namespace
