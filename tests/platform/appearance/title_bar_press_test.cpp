// A window that draws its own title bar: presses on its caption, resize bands and icon, its window
// menu, and turning the title bar on more than once.
#include "platform/appearance/title_bar_press.h"

#include "platform/menu/menu_tracking.h"
#include "platform/menu/px_menu.h"
#include "platform/px_appearance.h"
#include "platform/px_placement.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/support/platform_test_support.h"

#include <gtest/gtest.h>

namespace {

// What the stand-in popup saw, and the caption it picks ("" picks nothing).
struct menu_script {
    // Must match the whole menu text, mnemonic ampersand included: "Ma&ximize" finds the entry,
    // "Maximize" would pick nothing.
    std::string pick;
    // Counts popups since SetUp, so a test can tell a menu that is still waiting in the loop from
    // one that has opened.
    int calls = 0;
    vec2 position{};
    struct seen_item {
        std::string text;
        bool enabled;
        bool is_default;
    };
    // Entries of the latest popup only, in menu order and without separators, so index 0 is
    // Restore and index 5 is Close.
    std::vector<seen_item> items;
};
// The popup hook has no parameter for test data, so the script is shared through this global;
// SetUp resets it before each test.
menu_script script;

// Stands in for the real popup and answers at once with the id of the picked entry, or 0 when none
// matches. It ignores whether the entry is enabled, which lets a test pick a greyed one.
uint32_t scripted_popup(px_window_t*, vec2 position, native_menu& menu, const menu_entry_table&) {
    ++script.calls;
    script.position = position;
    script.items.clear();
    uint32_t chosen = 0;
    for (const native_menu_item& item : menu.items) {
        if (item.kind == native_item_kind::separator)
            continue;
        script.items.push_back({item.text, item.enabled, item.is_default});
        if (item.text == script.pick)
            chosen = item.id;
    }
    return chosen;
}

// Turns the title bar on when passed to px_set_custom_title_bar; the tests pass a default color{}
// to turn it off again.
const color opaque_title_colour{0.2, 0.3, 0.4, 1};

class title_bar_press_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        // The global outlives a test, so without this a pick or call count would leak into the
        // next one.
        script = menu_script{};
        px_set_menu_popup_hook(scripted_popup);
        window = open(0);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // Takes the hook out again so that later tests in the same process do not reach
        // scripted_popup.
        px_set_menu_popup_hook(nullptr);
        headless_platform::TearDown();
    }

    // A 400 x 200 window with its own title bar: icon, menu button and caption buttons where the
    // title bar control puts them.
    px_window_t* open(uint32_t flags) {
        // Follows the window opened last: a test that calls open() again gets the new window's log
        // here, while the window field still points to the first.
        log = &new_log();
        px_window_t* w = open_window(*log, 400, 200, rgba8{0xFF336699}, flags);
        if (!w)
            return nullptr;
        px_show_window(w);
        pump();
        px_set_custom_title_bar(w, opaque_title_colour, opaque_title_colour);
        // Rectangles are left, top, right, bottom. So x 10 at y 15 is on the icon, 30 on the menu
        // button, 380 on the caption buttons, and 120 on bare caption.
        px_set_title_bar_areas(w, {{6, 8, 22, 24}, {22, 4, 46, 28}, {260, 0, 399, 31}});
        return w;
    }

    // Each call starts with a fresh click_state, so two presses in a row never count as a double
    // click, even though the time is always 1000. The same point serves as window and screen
    // position.
    title_bar_press press(int32_t button, bool down, vec2 position, px_window_t* on = nullptr) {
        click_state clicks;
        return px_title_bar_button(on ? on : window, clicks, button, down, 1000, position, position);
    }

    handler_log* log = nullptr;
    px_window_t* window = nullptr;
};

TEST_F(title_bar_press_test, the_caption_and_each_band_hand_their_direction_to_the_window_manager) {
    const struct {
        vec2 point;
        int direction;
    } cases[] = {
        {{120, 15}, move_resize_move},    {{120, 1}, move_resize_top},
        {{2, 1}, move_resize_top_left},   {{398, 3}, move_resize_top_right},
        {{398, 100}, move_resize_right},  {{398, 198}, move_resize_bottom_right},
        {{200, 198}, move_resize_bottom}, {{2, 198}, move_resize_bottom_left},
        {{2, 100}, move_resize_left},
    };
    // The points sit one or two pixels inside the 400 x 200 window, except {398, 3} and the
    // caption point. {398, 3} also lies inside the caption buttons' rectangle, so it checks that
    // the resize band wins there.
    for (const auto& c : cases) {
        const title_bar_press p = press(px_button_left, true, c.point);
        EXPECT_EQ(p.action, title_bar_action::move_resize) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(p.direction, c.direction) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(title_bar_press_test, buttons_and_the_client_area_keep_their_presses) {
    for (vec2 point : {vec2{380, 15}, vec2{30, 15}, vec2{200, 100}}) {
        EXPECT_EQ(press(px_button_left, true, point).action, title_bar_action::pass) << point.x;
        // The right button is tested on release because that is the event that opens the window
        // menu on the caption.
        EXPECT_EQ(press(px_button_right, false, point).action, title_bar_action::pass) << point.x;
    }
}

TEST_F(title_bar_press_test, the_icon_and_a_right_click_on_the_caption_open_the_window_menu) {
    const title_bar_press icon = press(px_button_left, true, {10, 15});
    EXPECT_EQ(icon.action, title_bar_action::window_menu);
    EXPECT_TRUE(icon.from_icon);
    // Below the icon.
    EXPECT_EQ(icon.menu_position, (vec2{6, 24}));

    // The right button opens it when it comes up, where it came up; its press is the frame's.
    EXPECT_EQ(press(px_button_right, true, {120, 15}).action, title_bar_action::swallow);
    const title_bar_press caption = press(px_button_right, false, {120, 15});
    EXPECT_EQ(caption.action, title_bar_action::window_menu);
    EXPECT_FALSE(caption.from_icon);
    EXPECT_EQ(caption.menu_position, (vec2{120, 15}));
    EXPECT_TRUE(press(px_button_right, false, {10, 15}).from_icon);
    EXPECT_EQ(press(px_button_middle, true, {120, 15}).action, title_bar_action::swallow);
}

TEST_F(title_bar_press_test, a_double_click_on_the_caption_toggles_maximise_and_a_late_one_moves) {
    // One click_state is shared by all the presses below, unlike in press(), since a double click
    // is recognised from the press before it.
    click_state clicks;
    const auto left = [&](uint32_t time, vec2 at, vec2 screen) {
        return px_title_bar_button(window, clicks, px_button_left, true, time, at, screen).action;
    };
    EXPECT_EQ(left(1000, {120, 15}, {320, 215}), title_bar_action::move_resize);
    // 100 after the first press and one pixel away, which still counts as the same spot.
    EXPECT_EQ(left(1100, {121, 15}, {321, 215}), title_bar_action::toggle_maximize);
    // 400 past the double-click time since the previous press, so it starts a new click.
    EXPECT_EQ(left(1100 + px_state.double_click_time + 400, {121, 15}, {321, 215}),
              title_bar_action::move_resize);
    // The press moved the window: the next one lands on the same caption point but elsewhere on the
    // screen, and is no double click.
    EXPECT_EQ(left(8000, {120, 15}, {320, 215}), title_bar_action::move_resize);
    EXPECT_EQ(left(8100, {120, 15}, {420, 315}), title_bar_action::move_resize);

    // The same action is run twice, and the loop is pumped after each so that the second toggle
    // sees the window already maximised.
    px_run_title_bar_action(window, {title_bar_action::toggle_maximize}, {0, 0});
    pump();
    EXPECT_TRUE(px_is_window_maximized(window));
    px_run_title_bar_action(window, {title_bar_action::toggle_maximize}, {0, 0});
    pump();
    EXPECT_FALSE(px_is_window_maximized(window));
}

TEST_F(title_bar_press_test, without_its_own_title_bar_or_in_full_screen_a_window_keeps_every_press) {
    px_set_full_screen(window, true);
    pump();
    EXPECT_EQ(press(px_button_left, true, {120, 15}).action, title_bar_action::pass);
    px_set_full_screen(window, false);
    pump();
    EXPECT_EQ(press(px_button_left, true, {120, 15}).action, title_bar_action::move_resize);
    // Two default colours take the custom title bar away, and the same caption point then passes
    // through.
    px_set_custom_title_bar(window, color{}, color{});
    EXPECT_EQ(press(px_button_left, true, {120, 15}).action, title_bar_action::pass);
}

TEST_F(title_bar_press_test, a_window_of_fixed_size_moves_but_does_not_resize) {
    px_window_t* fixed = open(px_window_fixed_size);
    ASSERT_NE(fixed, nullptr);
    // The right band is still recognised on a fixed-size window, but its press is swallowed: it
    // neither resizes nor reaches the client area.
    EXPECT_EQ(press(px_button_left, true, {398, 100}, fixed).action, title_bar_action::swallow);
    EXPECT_EQ(press(px_button_left, true, {120, 15}, fixed).action, title_bar_action::move_resize);
    // Run directly, without a press, to check that the action itself refuses to maximise a
    // fixed-size window.
    px_run_title_bar_action(fixed, {title_bar_action::toggle_maximize}, {0, 0});
    pump();
    EXPECT_FALSE(px_is_window_maximized(fixed));
}

struct menu_case {
    bool maximized;
    bool from_icon;
    std::vector<bool> enabled; // Restore, Move, Size, Minimize, Maximize, Close
    std::string default_item;
};

TEST_F(title_bar_press_test, the_window_menu_greys_by_placement_and_defaults_by_where_it_opened) {
    // Placement alone decides what is greyed, and the opening place decides the default: the icon
    // gives Close in both placements, while the caption gives Maximize when restored and Restore
    // when maximised.
    const menu_case cases[] = {
        {false, false, {false, true, true, true, true, true}, "Ma&ximize"},
        {true, false, {true, false, false, true, false, true}, "&Restore"},
        {false, true, {false, true, true, true, true, true}, "&Close"},
        {true, true, {true, false, false, true, false, true}, "&Close"},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.maximized ? "maximised" : "restored") << (c.from_icon ? ", icon" : ", caption"));
        px_set_window_maximized(window, c.maximized);
        pump();
        px_show_window_menu(window, {50, 20}, c.from_icon);
        // No pump is needed before this, as px_show_window_menu runs the popup before it returns.
        // It is an assertion because entries 0 and 5 are indexed below.
        ASSERT_EQ(script.items.size(), 6u);
        std::vector<bool> enabled;
        // Collects every default entry, so a menu with two defaults, or none, fails as well.
        std::vector<std::string> defaults;
        for (const auto& item : script.items) {
            enabled.push_back(item.enabled);
            if (item.is_default)
                defaults.push_back(item.text);
        }
        EXPECT_EQ(script.items[0].text, "&Restore");
        EXPECT_EQ(script.items[5].text, "&Close");
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(defaults, std::vector<std::string>{c.default_item});
        EXPECT_EQ(script.position, (vec2{50, 20}));
    }
}

TEST_F(title_bar_press_test, a_window_of_fixed_size_greys_size_and_maximize_in_its_window_menu) {
    px_window_t* fixed = open(px_window_fixed_size);
    ASSERT_NE(fixed, nullptr);
    script.pick = "Ma&ximize";
    px_show_window_menu(fixed, {120, 15}, false);
    pump();
    std::vector<bool> enabled;
    for (const auto& item : script.items)
        enabled.push_back(item.enabled);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true, false, true}));
    // Even picked, the greyed entry leaves the window as it is.
    EXPECT_FALSE(px_is_window_maximized(fixed));
}

TEST_F(title_bar_press_test, window_menu_choices_act_on_the_window) {
    // Opened after the press's message, from the loop.
    script.pick = "Ma&ximize";
    title_bar_press menu{title_bar_action::window_menu};
    menu.menu_position = {120, 15};
    px_run_title_bar_action(window, menu, {0, 0});
    // Running the action only queues the menu; the popup comes with the pump that follows.
    EXPECT_EQ(script.calls, 0);
    pump();
    EXPECT_EQ(script.calls, 1);
    EXPECT_TRUE(px_is_window_maximized(window));

    // From here the menu is shown directly, and the pump lets the chosen command take effect. The
    // order matters: Restore needs the maximised window from above, and Close comes last because
    // it destroys the window.
    script.pick = "&Restore";
    px_show_window_menu(window, {120, 15}, false);
    pump();
    EXPECT_FALSE(px_is_window_maximized(window));

    script.pick = "Mi&nimize";
    px_show_window_menu(window, {120, 15}, false);
    pump();
    EXPECT_TRUE(window->minimized);

    script.pick = "&Close";
    px_show_window_menu(window, {120, 15}, true);
    pump();
    EXPECT_EQ(log->of_kind(px_event_destroyed).size(), 1u);
}

TEST_F(title_bar_press_test, turning_the_title_bar_on_twice_gives_one_inset) {
    // Opened without the fixture's open(), which would already have turned the title bar on and
    // left no first call to measure.
    px_window_t* plain = open_window(new_log(), 400, 200);
    ASSERT_NE(plain, nullptr);
    px_show_window(plain);
    pump();
    const std::pair<double, double> first =
        px_set_custom_title_bar(plain, opaque_title_colour, opaque_title_colour);
    const std::pair<double, double> second =
        px_set_custom_title_bar(plain, opaque_title_colour, opaque_title_colour);
    // 38 with the top band, one pixel row of which stays the band's; the caption is 32.
    EXPECT_EQ(first, (std::pair<double, double>{37, 32}));
    // A second call must not add the inset again, which would give 74 instead of 37.
    EXPECT_EQ(second, first);
    EXPECT_EQ(px_title_bar_inset(plain, false), 37);
    EXPECT_EQ(px_set_custom_title_bar(plain, color{}, color{}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(px_title_bar_inset(plain, true), 0);
    // Turning it off and on again ends at the same 37 and 32, so nothing is left over from the
    // earlier calls.
    EXPECT_EQ(px_set_custom_title_bar(plain, opaque_title_colour, opaque_title_colour), first);
}

} // namespace
