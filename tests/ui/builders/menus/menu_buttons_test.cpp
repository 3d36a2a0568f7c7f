// Dropdown lists, dropdown menu buttons and context-menu containers through the popup hook: what
// they show, where, with which captions and arguments, and what a choice reports.
#include "ui/builders/menus/dropdown_list_button.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/px_menu.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "ui/builders/menus/context_menu_container.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/labels/label_control.h"

namespace resources_test {
namespace {

struct shown_menu {
    vec2 position;
    std::vector<std::string> captions;
    std::vector<std::string> commands;
};

// What the stand-in popup saw, and the caption it picks ("" picks nothing).
struct popup_record {
    std::vector<shown_menu> menus;
    std::string pick;
};
popup_record popups;

uint32_t recording_popup(px_window_t*, vec2 position, native_menu&, const menu_entry_table& table) {
    shown_menu shown{position, {}, {}};
    uint32_t chosen = 0;
    for (size_t id = 1; id < table.size(); ++id) {
        shown.captions.emplace_back(table[id].caption);
        shown.commands.emplace_back(table[id].command);
        if (popups.pick == table[id].caption)
            chosen = uint32_t(id);
    }
    popups.menus.push_back(shown);
    return chosen;
}

const char* const commit_menu = R"([
    {"caption": "On $branch"},
    {"caption": "Push $branch", "command": "push"},
    {"caption": "Costs 5 $ each"},
    {"caption": "Amend", "command": "amend", "args": {"all": true}}
])";

class menu_buttons : public resource_fixture {
protected:
    void SetUp() override {
        popups = popup_record{};
        px_set_menu_popup_hook(recording_popup);
        test_support::write_file(dir / "packages/Default/Commit.velvane-menu", commit_menu);
        std::filesystem::create_directories(dir / "packages");
        mount({{"Packages/", dir / "packages", {}}});
        native = px_create_window(std::make_unique<recording_handler>(log), nullptr, 300, 200, "menus",
                                  rgba8{0xFF336699}, 0);
        ASSERT_NE(native, nullptr);
        w.native = native;
        w.set_root_control(root.get());
    }
    void TearDown() override {
        w.set_root_control(nullptr);
        px_set_menu_popup_hook(nullptr);
        px_destroy_window(native);
    }

    // Puts the control into the window at (10, 20, 90, 40).
    void place(control& c) {
        root->add_child(&c);
        c.set_bounds({10, 20, 90, 40});
    }

    handler_log log;
    px_window_t* native = nullptr;
    fake_window w;
    SP<control> root{new control};
};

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
    empty.update(button);
    EXPECT_EQ(static_cast<label_control*>(button.first_child())->text(), "Sort")
        << "an empty label keeps the old";
    button.click();
    EXPECT_EQ(popups.menus.size(), 1u) << "no entries: nothing shown";
}

TEST_F(menu_buttons, a_dropdown_menu_button_passes_its_position_unscaled_and_needs_its_resource) {
    ui_scale_guard scale(2);
    int added = 0;
    dropdown_menu_icon_button_builder b(&loader, "icon_commit", "Commit actions", "Commit.velvane-menu",
                                        [&](menu_item_t&, memory_arena&) { ++added; });
    const SP<control> made = b.create();
    place(*made);
    static_cast<button_control&>(*made).click();
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(added, 1);
    const std::vector<std::string>& commands = popups.menus[0].commands;
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[1], R"(push {"event": {"x": 5.0, "y": 20.0}})");
    EXPECT_EQ(commands[3], R"(amend {"all": true, "event": {"x": 5.0, "y": 20.0}})");

    dropdown_menu_icon_button_builder missing(&loader, "icon_commit", "", "Missing.velvane-menu", nullptr);
    const SP<control> lost = missing.create();
    place(*lost);
    static_cast<button_control&>(*lost).click();
    EXPECT_EQ(popups.menus.size(), 1u) << "an unreadable menu shows nothing";
}

TEST_F(menu_buttons, a_context_container_expands_captions_without_commands_on_a_single_right_press) {
    build_counts counts;
    context_menu_builder b({{"branch", "main"}}, std::make_unique<alpha_builder>(counts), &loader,
                           "Commit.velvane-menu");
    const SP<control> made = b.create();
    place(*made);
    px_event_t press(px_event_mouse_button, native);
    press.button.button = px_button_right;
    press.button.click_count = 2;
    press.button.position = {30, 30};
    EXPECT_FALSE(made->handle_event(press));
    EXPECT_TRUE(popups.menus.empty()) << "a double press opens nothing";

    press.button.click_count = 1;
    EXPECT_TRUE(made->handle_event(press));
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(popups.menus[0].position, (vec2{30, 30}));
    EXPECT_EQ(popups.menus[0].captions,
              (std::vector<std::string>{"On main", "Push $branch", "Costs 5 $ each", "Amend"}));

    context_variable_map lent{{"branch", "other"}, {"repo", "r"}};
    made->add_context_variables(lent, nullptr);
    EXPECT_EQ(lent["branch"], "main");
    EXPECT_EQ(lent["repo"], "r");

    context_menu_builder missing({}, std::make_unique<alpha_builder>(counts), &loader,
                                 "Missing.velvane-menu");
    missing.update(*made);
    EXPECT_TRUE(made->handle_event(press));
    ASSERT_EQ(popups.menus.size(), 2u) << "an unreadable menu still opens, empty";
    EXPECT_TRUE(popups.menus[1].captions.empty());
}

} // namespace
} // namespace resources_test
