// The file header row: its title, its disclosure button's click and its place in a row that is
// reconciled again.
#include "corvane/views/diff/file_diff_header.h"

#include "corvane/views/support/control_search.h"
#include "render/support/text_font_support.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using views_test::controls_of;

// Labels measure their text: with the bundled fonts, not whatever the machine has.
class file_diff_header : public testing::Test {
protected:
    // Runs once, ahead of the first test of the fixture, so the fonts are set before a builder
    // makes a label.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// Follows the toggle from the builder to the button: the callback given to the builder must be
// reached through the button's own click handler.
TEST_F(file_diff_header, a_toggle_makes_a_visible_button_that_asks_to_collapse) {
    std::optional<bool> asked;
    file_diff_header_builder builder(
        "src/main.cpp", [&](bool flag) { asked = flag; }, "file_diff_header collapsible");
    // The SP owns the control and header only borrows it, so made has to stay in scope for as long
    // as header is used.
    const SP<control> made = builder.create();
    auto& header = static_cast<file_diff_header_control&>(*made);
    EXPECT_EQ(header.get_class_record().name(), "file_diff_header_control");
    EXPECT_STREQ(header.class_text(), "file_diff_header collapsible");
    auto* title = dynamic_cast<label_control*>(header.title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "src/main.cpp");

    auto* button = dynamic_cast<button_control*>(header.disclosure_button());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->visible());
    EXPECT_STREQ(button->class_text(), "disclosure_button_control");
    ASSERT_TRUE(button->on_click());
    // The handler is called directly, so this test needs neither a window nor pointer events.
    button->on_click()(0, click_source{});
    // Comparing with a filled optional tells three outcomes apart: empty if the toggle never ran,
    // true if it was asked to expand, false if it was asked to collapse.
    EXPECT_EQ(asked, std::optional<bool>(false)) << "a click collapses, never force-expands";
}

TEST_F(file_diff_header, without_a_toggle_the_button_hides_and_an_update_keeps_the_children) {
    file_diff_header_builder first("a.txt", {}, "file_diff_header");
    first.right_action = std::make_unique<button_builder>("Close", std::function<void()>([] {}));
    const SP<control> made = first.create();
    auto& header = static_cast<file_diff_header_control&>(*made);
    ASSERT_NE(header.disclosure_button(), nullptr);
    EXPECT_FALSE(header.disclosure_button()->visible());
    // These addresses are kept to compare after the update; equal text alone would not show that
    // the controls were reused.
    control* const title = header.title();
    control* const action = header.right_action();
    ASSERT_NE(action, nullptr);

    // The same shape again: the controls stay, the text and class follow the builder.
    file_diff_header_builder second("b.txt", {}, "file_diff_header close");
    second.right_action = std::make_unique<button_builder>("Close", std::function<void()>([] {}));
    ASSERT_TRUE(second.can_update(&header));
    second.update(header);
    EXPECT_EQ(header.title(), title);
    EXPECT_EQ(header.right_action(), action);
    EXPECT_EQ(static_cast<label_control*>(header.title())->text(), "b.txt");
    EXPECT_STREQ(header.class_text(), "file_diff_header close");

    // Dropping the action removes its control from the row.
    file_diff_header_builder third("b.txt", {}, "file_diff_header");
    // This builder has no right_action, so updating the same header must take the earlier one out.
    third.update(header);
    EXPECT_EQ(header.right_action(), nullptr);
    // The search counts hidden controls too, so one button is left: the disclosure button that
    // never had a toggle.
    EXPECT_EQ(controls_of<button_control>(header).size(), 1u) << "only the hidden disclosure button";
}

TEST_F(file_diff_header, the_action_sits_at_the_right_edge_and_the_title_fills_between) {
    file_diff_header_builder builder(
        "path", [](bool) {}, "file_diff_header");
    builder.right_action = std::make_unique<button_builder>("More", std::function<void()>([] {}));
    const SP<control> made = builder.create();
    auto& header = static_cast<file_diff_header_control&>(*made);
    // The width is fixed at 400 and only the height comes from measuring; on_layout is then called
    // by hand, as no window does it here.
    header.set_bounds({0, 0, 400, header.measure({400, 100}).preferred.y});
    header.on_layout();
    const rect button = header.disclosure_button()->bounds();
    const rect title = header.title()->bounds();
    const rect action = header.right_action()->bounds();
    // The edges form a chain without gaps: 0, the button's right edge, the action's left edge,
    // 400.
    EXPECT_EQ(button.x0, 0);
    EXPECT_EQ(title.x0, button.x1);
    EXPECT_EQ(title.x1, action.x0);
    EXPECT_EQ(action.x1, 400);
    // Without this check an action squeezed to no width at x 400 would satisfy the edge
    // comparisons above.
    EXPECT_GT(action.x1 - action.x0, 0);
}

} // namespace
