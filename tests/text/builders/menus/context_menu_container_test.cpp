// The context-menu container through the popup hook: a single right press opens its menu resource
// with the captions expanded from its context variables, which it also lends to commands.
#include "text/builders/menus/context_menu_container.h"

#include <gtest/gtest.h>

#include "ui/builders/support/menu_popup_fixture.h"
#include "ui/builders/support/test_builders.h"

namespace resources_test {
namespace {

TEST_F(menu_buttons, a_context_container_expands_captions_without_commands_on_a_single_right_press) {
    build_counts counts;
    context_menu_builder b({{"branch", "main"}}, std::make_unique<alpha_builder>(counts), &loader,
                           "Commit.velvane-menu");
    const SP<control> made = b.create();
    place(*made);
    px_event_t press(px_event_mouse_button, native);
    // One event serves every press in this test. Only click_count changes, from 2 to 1, and the
    // single press is still in it when the last part sends it again.
    press.button.button = px_button_right;
    press.button.click_count = 2;
    press.button.position = {30, 30};
    EXPECT_FALSE(made->handle_event(press));
    EXPECT_TRUE(popups.menus.empty()) << "a double press opens nothing";

    press.button.click_count = 1;
    EXPECT_TRUE(made->handle_event(press));
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(popups.menus[0].position, (vec2{30, 30}));
    // The variable's value main appears in the first caption, while $branch stays as written in
    // the second, and a $ followed by a space survives in the third.
    EXPECT_EQ(popups.menus[0].captions,
              (std::vector<std::string>{"On main", "Push $branch", "Costs 5 $ each", "Amend"}));

    // Both maps know branch, and the container's main replaces other. The container has no repo,
    // so that entry stays as it was.
    context_variable_map lent{{"branch", "other"}, {"repo", "r"}};
    made->add_context_variables(lent, nullptr);
    EXPECT_EQ(lent["branch"], "main");
    EXPECT_EQ(lent["repo"], "r");

    // The update turns the existing container to another menu and takes its variables away. The
    // hook's list keeps growing, so the new menu is entry 1 after the first one.
    context_menu_builder missing({}, std::make_unique<alpha_builder>(counts), &loader,
                                 "Missing.velvane-menu");
    missing.update(*made);
    EXPECT_TRUE(made->handle_event(press));
    ASSERT_EQ(popups.menus.size(), 2u) << "an unreadable menu still opens, empty";
    EXPECT_TRUE(popups.menus[1].captions.empty());
}

} // namespace
} // namespace resources_test
