// Dropdown lists and dropdown menu buttons through the popup hook: what they show, where, with
// which arguments, and what a choice reports.
#include "ui/builders/menus/dropdown_list_button.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/support/menu_popup_fixture.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/labels/label_control.h"

namespace resources_test {
namespace {

// Clicks dropdown buttons and reads what the popup hook recorded in popups: the captions, the
// commands and the position of each menu. A dropdown list maps the picked caption back to its
// value and hands that to its callback, while a dropdown menu button loads its menu by name and
// adds the click's event position to the arguments. A button with nothing to show must leave
// popups.menus as it was.
TEST_F(menu_buttons, a_dropdown_list_shows_its_captions_and_reports_the_chosen_value) {
    std::vector<std::string> chosen;
    dropdown_list_button_builder b("Sort", {{"date", "By date"}, {"name", "By name"}},
                                   [&](const char* v) { chosen.emplace_back(v); });
    const SP<control> made = b.create();
    auto& button = static_cast<dropdown_list_button_control&>(*made);
    place(button);
    popups.pick = "By name";
    button.click();
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(popups.menus[0].captions, (std::vector<std::string>{"By date", "By name"}));
    EXPECT_EQ(popups.menus[0].position, (vec2{10, 40})) << "below the button's left edge";
    EXPECT_EQ(chosen, std::vector<std::string>{"name"}) << "the value, not the caption";

    dropdown_list_button_builder empty("", {}, nullptr);
    // The update replaces the entries even though the list is empty, while the empty label is
    // ignored, so the same button now has a caption but no menu.
    empty.update(button);
    EXPECT_EQ(static_cast<label_control*>(button.first_child())->text(), "Sort")
        << "an empty label keeps the old";
    button.click();
    EXPECT_EQ(popups.menus.size(), 1u) << "no entries: nothing shown";
}

TEST_F(menu_buttons, a_dropdown_menu_button_passes_its_position_unscaled_and_needs_its_resource) {
    // The scale has to be in force before the button is built and placed. At scale 2 the event
    // carries halves: a popup at 10, 40, as in the list test, is passed on as 5.0, 20.0.
    ui_scale_guard scale(2);
    int added = 0;
    dropdown_menu_icon_button_builder b(&loader, "icon_commit", "Commit actions", "Commit.velvane-menu",
                                        [&](menu_item_t&, memory_arena&) { ++added; });
    const SP<control> made = b.create();
    place(*made);
    static_cast<button_control&>(*made).click();
    ASSERT_EQ(popups.menus.size(), 1u);
    // The callback that adds entries runs once for the click, on top of the menu that was loaded.
    EXPECT_EQ(added, 1);
    const std::vector<std::string>& commands = popups.menus[0].commands;
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[1], R"(push {"event": {"x": 5.0, "y": 20.0}})");
    // This command had an argument of its own: the event is merged in beside "all" and does not
    // replace it.
    EXPECT_EQ(commands[3], R"(amend {"all": true, "event": {"x": 5.0, "y": 20.0}})");

    dropdown_menu_icon_button_builder missing(&loader, "icon_commit", "", "Missing.velvane-menu", nullptr);
    const SP<control> lost = missing.create();
    place(*lost);
    // No callback and no readable menu: the click must get through both, and the count still
    // stands at the one menu from before.
    static_cast<button_control&>(*lost).click();
    EXPECT_EQ(popups.menus.size(), 1u) << "an unreadable menu shows nothing";
}

} // namespace
} // namespace resources_test
