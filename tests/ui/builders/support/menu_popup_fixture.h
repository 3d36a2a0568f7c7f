// The menus the popup hook is asked to show, recorded in place of real popups, over a package
// fixture that holds a commit menu and a headless window to place the controls in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "ui/controls/support/fake_window.h"
#include "ui/resources/support/resource_fixture.h"

namespace resources_test {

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
inline popup_record popups;

inline uint32_t recording_popup(px_window_t*, vec2 position, native_menu&, const menu_entry_table& table) {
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

inline const char* const commit_menu = R"([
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

} // namespace resources_test
