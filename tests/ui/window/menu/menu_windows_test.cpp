// Menu bars and popups as windows on the headless platform: the bar takes its height from the
// client area, keys and clicks on a popup run entries through the delegate, Alt reveals a hidden
// bar, and the work of the program goes on while a popup is open.
#include "ui/window/support/window_test_support.h"

#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/px_headless.h"
#include "platform/px_placement.h"
#include "platform/support/json_values.h"
#include "platform/support/recording_menu_delegate.h"
#include "ui/window/menu/menu_style.h"
#include "ui/window/menu/menu_windows.h"
#include "ui/window/support/menu_test_support.h"

#include <algorithm>

namespace {

using test_support::newest_window;
using test_support::newest_window_serial;
using test_support::recording_menu_delegate;
using test_support::when_menu_open;

constexpr const char* main_menu_json = R"([
    {"caption": "File", "mnemonic": "F", "children": [
        {"caption": "Open", "command": "open"},
        {"caption": "Save", "mnemonic": "S", "command": "save"},
        {"caption": "-"},
        {"caption": "Recent", "children": [{"caption": "Last one", "command": "reopen"}]}
    ]},
    {"caption": "Edit", "mnemonic": "E", "children": [{"caption": "Copy", "command": "copy"}]}
])";

menu_item_t load(const char* json, std::unique_ptr<memory_arena>& arena) {
    arena = std::make_unique<memory_arena>(4096, 4096);
    return load_menu(parse_value(json), *arena);
}

uint32_t rgb_at(px_window_t* window, int x, int y) {
    return px_headless_pixel(window, x, y) & 0xFFFFFF;
}

int client_height(px_window_t* window) {
    int x, y, w, h;
    px_headless_client_rect(window, &x, &y, &w, &h);
    return h;
}

class menu_windows : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_menu_test_fonts(); }
    void SetUp() override {
        window_test::SetUp();
        install_menu_windows();
        px_set_default_menu_delegate(&delegate);
        std::unique_ptr<memory_arena> arena;
        menu_item_t root = load(main_menu_json, arena);
        px_set_main_menu(std::move(root), std::move(arena));
        root_ = new test_control("root", nullptr, rgba8{0xFF203040});
        w = open(root_.get(), 300, 200);
        ASSERT_NE(w, nullptr);
        owner = w->native_window();
    }
    void TearDown() override {
        px_set_main_menu(menu_item_t{}, nullptr);
        px_set_menu_popup_hook(nullptr);
        px_set_menu_bar_hooks(px_menu_bar_hooks{});
        px_set_default_menu_delegate(nullptr);
        window_test::TearDown();
    }

    // The windows other than the owner: its bar, then any open popups.
    std::vector<px_window_t*> others() {
        std::vector<px_window_t*> list = px_windows();
        std::erase(list, owner);
        return list;
    }

    // Presses a key (down and up) on a window.
    static void press(px_window_t* window, int32_t key, uint32_t modifiers = 0) {
        px_headless_key(window, key, true, modifiers);
        px_headless_key(window, key, false, modifiers);
    }

    // Closes whatever menu a wait that never came true left open, so that the test fails instead
    // of waiting in the menu's loop for ever.
    static void escape_menus() {
        for (int i = 0; i < 4 && px_state.menu_tracking; ++i)
            press(newest_window(), px_key_escape);
    }

    recording_menu_delegate delegate;
    SP<test_control> root_;
    window_impl* w = nullptr;
    px_window_t* owner = nullptr;
};

TEST_F(menu_windows, the_bar_sits_above_the_client_area_which_gives_up_its_height_to_it) {
    const int bar = int(menu_line_height());
    ASSERT_EQ(others().size(), 1u);
    px_window_t* strip = others()[0];
    int x, y, width, height, bx, by, bw, bh;
    px_headless_client_rect(owner, &x, &y, &width, &height);
    px_headless_client_rect(strip, &bx, &by, &bw, &bh);
    EXPECT_EQ(height, 200) << "a new window's frame grows by the bar";
    EXPECT_EQ(px_get_client_size(owner).y, 200);
    EXPECT_EQ(root_->bounds().y1, 200);
    EXPECT_EQ((std::vector<int>{bx, by, bw, bh}), (std::vector<int>{x, y - bar, width, bar}));
    EXPECT_EQ(rgb_at(strip, width - 2, bar / 2), 0xF0F0F0u) << "painted past the headings";

    // The bar follows the window's width.
    px_set_window_size(owner, 400, 150);
    pump();
    px_headless_client_rect(strip, &bx, &by, &bw, &bh);
    EXPECT_EQ(bw, 400);
    EXPECT_EQ(client_height(owner), 150);

    // Hidden until Alt: the client area takes the room back; shown again, the bar returns.
    px_set_menu_bar_hidden(owner, true);
    pump();
    EXPECT_TRUE(others().empty());
    EXPECT_EQ(client_height(owner), 150 + bar);
    EXPECT_EQ(root_->bounds().y1, 150 + bar) << "the root follows the client area";
    px_set_menu_bar_hidden(owner, false);
    pump();
    EXPECT_EQ(others().size(), 1u);
    EXPECT_EQ(client_height(owner), 150);

    // A main menu without entries removes every bar.
    px_set_main_menu(menu_item_t{}, nullptr);
    pump();
    EXPECT_TRUE(others().empty());
    EXPECT_EQ(client_height(owner), 150 + bar);
}

// The whole window, its bar and the window manager's caption counted, stays within the screens: a
// new window of a size cut to them and a saved placement past them both give the bar and the
// caption their room out of the client area.
TEST_F(menu_windows, a_window_cut_to_the_screens_fits_them_with_its_bar_and_caption) {
    const int bar = int(menu_line_height());
    const int caption = 30;
    px_headless_config config; // one 1920 x 1080 monitor
    config.frame_top = caption;
    px_headless_configure(config);
    int x, y, width, height;

    const vec2 cut = px_size_within_the_screens({30000, 1e308});
    SP<test_control> tall_root(new test_control("tall", nullptr, rgba8{0xFF203040}));
    window_impl* tall = open(tall_root.get(), cut.x, cut.y);
    ASSERT_NE(tall, nullptr);
    px_headless_client_rect(tall->native_window(), &x, &y, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(caption + bar + height, 1080);

    px_restore_window_placement(owner, "0,0,1,-1,-1,-1,-1,65000,-65000,-65000,65000", false, false);
    pump();
    px_headless_client_rect(owner, &x, &y, &width, &height);
    EXPECT_EQ((std::vector<int>{x, y - bar - caption, width, caption + bar + height}),
              (std::vector<int>{0, 0, 1920, 1080}));
}

// The headings' ink stays inside the band, centred in it: text runs are placed by their top, not
// their baseline, which would push the letters down under the client area.
TEST_F(menu_windows, heading_text_is_drawn_whole_inside_the_bar) {
    const int bar = int(menu_line_height());
    px_window_t* strip = others().at(0);
    const int heading_width = int(menu_text_width("File", 4)) + 8;
    int first_ink = -1, last_ink = -1;
    for (int y = 0; y < bar; ++y) {
        for (int x = 0; x < heading_width; ++x) {
            const uint32_t rgb = rgb_at(strip, x, y);
            if ((rgb & 0xFF) < 0x80 && (rgb >> 8 & 0xFF) < 0x80) {
                first_ink = first_ink < 0 ? y : first_ink;
                last_ink = y;
            }
        }
    }
    ASSERT_GE(first_ink, 0) << "the heading drew no text";
    EXPECT_GT(first_ink, 0);
    EXPECT_LT(last_ink, bar - 1) << "the letters or their underline run off the band";
    EXPECT_LT(first_ink, bar / 2) << "the letters start in the band's upper half";
}

TEST_F(menu_windows, alt_f_opens_the_file_menu_with_its_first_entry_selected_and_keys_choose) {
    struct keys_case {
        std::vector<int32_t> keys;
        std::string ran; // "" when nothing runs
    };
    const std::vector<keys_case> cases = {
        {{px_key_enter}, "open"},
        {{px_key_down, px_key_enter}, "save"},
        {{'s'}, "save"},
        // Up wraps to the submenu, which Enter opens: nothing runs.
        {{px_key_up, px_key_enter}, ""},
        {{px_key_end, px_key_right, px_key_enter}, "reopen"},
        {{px_key_down, px_key_escape}, ""},
    };
    for (const keys_case& c : cases) {
        delegate.runs.clear();
        bool highlighted = false;
        px_window_t* popup = nullptr;
        when_menu_open([&] { return px_headless_present_count(newest_window()) > 0; },
                       [&] {
                           popup = newest_window();
                           // The first entry's band, just inside the border and padding.
                           highlighted = rgb_at(popup, 10, int(menu_popup_border + menu_popup_padding) + 3) ==
                                         0x0078D4u;
                           for (int32_t key : c.keys)
                               press(popup, key);
                           // Whatever the keys left open goes with two Escapes.
                           press(popup, px_key_escape);
                           press(popup, px_key_escape);
                       },
                       0, 2000, escape_menus);
        px_headless_key(owner, px_key_alt, true, px_mod_alt);
        px_headless_key(owner, 'f', true, px_mod_alt);
        px_headless_key(owner, 'f', false, px_mod_alt);
        px_headless_key(owner, px_key_alt, false, 0);
        pump();
        EXPECT_FALSE(px_state.menu_tracking);
        EXPECT_TRUE(highlighted) << c.ran;
        if (c.ran.empty()) {
            EXPECT_TRUE(delegate.runs.empty());
        } else {
            ASSERT_EQ(delegate.runs.size(), 1u) << c.ran;
            EXPECT_EQ(delegate.runs[0].command, c.ran);
            EXPECT_EQ(delegate.runs[0].window, owner);
            EXPECT_FALSE(delegate.runs[0].position_given);
        }
        EXPECT_EQ(others().size(), 1u) << "the popups are gone, the bar stays";
    }
}

TEST_F(menu_windows, left_and_right_on_a_menu_move_to_the_neighbouring_heading) {
    struct keys_case {
        // Each group goes to the menu of one heading, the next group to the heading the last moved to.
        std::vector<std::vector<int32_t>> groups;
        std::string ran;
    };
    // File's first entry is a leaf, so Right moves on; with two headings both ways wrap.
    const std::vector<keys_case> cases = {
        {{{px_key_right}, {px_key_enter}}, "copy"},
        {{{px_key_left}, {px_key_enter}}, "copy"},
        {{{px_key_right}, {px_key_right}, {px_key_enter}}, "open"},
        {{{px_key_right}, {px_key_left}, {px_key_down, px_key_enter}}, "save"},
        // On a submenu's entry Right opens it, and Left only closes it again.
        {{{px_key_end, px_key_right, px_key_left, px_key_up, px_key_enter}}, "save"},
    };
    for (const keys_case& c : cases) {
        delegate.runs.clear();
        size_t next = 0;
        uint64_t previous = 0;
        std::function<void()> step = [&] {
            previous = newest_window_serial();
            for (int32_t key : c.groups[next])
                press(newest_window(), key);
            if (++next < c.groups.size())
                when_menu_open(
                    [&] {
                        return newest_window_serial() != previous &&
                               px_headless_present_count(newest_window()) > 0;
                    },
                    [&] { step(); }, 0, 2000, escape_menus);
        };
        when_menu_open([&] { return px_headless_present_count(newest_window()) > 0; }, [&] { step(); }, 0,
                       2000, escape_menus);
        px_headless_key(owner, 'f', true, px_mod_alt);
        px_headless_key(owner, 'f', false, px_mod_alt);
        pump();
        EXPECT_FALSE(px_state.menu_tracking) << c.ran;
        EXPECT_EQ(next, c.groups.size()) << c.ran;
        ASSERT_EQ(delegate.runs.size(), 1u) << c.ran;
        EXPECT_EQ(delegate.runs[0].command, c.ran);
        EXPECT_EQ(others().size(), 1u) << "the popups are gone, the bar stays";
    }
}

TEST_F(menu_windows, the_pointer_over_another_heading_opens_its_menu_instead) {
    px_window_t* strip = others()[0];
    const double line = menu_line_height();
    const double edit_x = menu_text_width("File", 4) + 2 * menu_heading_padding + 5;
    uint64_t file_popup = 0;
    px_window_t* edit_popup = nullptr;
    bool edit_selected = true;
    when_menu_open([&] { return px_headless_present_count(newest_window()) > 0; },
                   [&] {
                       file_popup = newest_window_serial();
                       // The File popup's top-left is the client area's: the bar lies above it.
                       px_headless_motion(newest_window(), {edit_x, -line / 2});
                       when_menu_open(
                           [&] {
                               return newest_window_serial() != file_popup &&
                                      px_headless_present_count(newest_window()) > 0;
                           },
                           [&] {
                               edit_popup = newest_window();
                               edit_selected =
                                   rgb_at(edit_popup, 10, int(menu_popup_border + menu_popup_padding) + 3) ==
                                   0x0078D4u;
                               const double y = menu_popup_border + menu_popup_padding + line / 2;
                               px_headless_motion(edit_popup, {10, y});
                               px_headless_button(edit_popup, px_button_left, true, {10, y});
                               px_headless_button(edit_popup, px_button_left, false, {10, y});
                           },
                           0, 2000, escape_menus);
                   },
                   0, 2000, escape_menus);
    px_headless_button(strip, px_button_left, true, {10, line / 2}, px_mod_left_button);
    px_headless_button(strip, px_button_left, false, {10, line / 2});
    pump();
    EXPECT_NE(edit_popup, nullptr);
    EXPECT_FALSE(edit_selected) << "moved to by the pointer: nothing selected yet";
    ASSERT_EQ(delegate.runs.size(), 1u);
    EXPECT_EQ(delegate.runs[0].command, "copy");
    EXPECT_EQ(others().size(), 1u);

    // A press on the open heading itself closes the menu.
    delegate.runs.clear();
    when_menu_open([&] { return true; },
                   [&] {
                       px_headless_button(newest_window(), px_button_left, true, {10, -line / 2});
                   });
    px_headless_button(strip, px_button_left, true, {10, line / 2}, px_mod_left_button);
    pump();
    EXPECT_FALSE(px_state.menu_tracking);
    EXPECT_TRUE(delegate.runs.empty());
    EXPECT_EQ(others().size(), 1u);
}

TEST_F(menu_windows, a_click_on_a_heading_opens_its_menu_and_a_click_on_an_entry_runs_it) {
    px_window_t* strip = others()[0];
    const double line = menu_line_height();
    const int second_entry_y = int(menu_popup_border + menu_popup_padding + line + line / 2);
    bool selected_before = true;
    when_menu_open([&] { return px_headless_present_count(newest_window()) > 0; },
                   [&] {
                       px_window_t* popup = newest_window();
                       // Opened by a press: nothing is selected until the pointer moves there.
                       selected_before =
                           rgb_at(popup, 10, int(menu_popup_border + menu_popup_padding) + 3) == 0x0078D4u;
                       px_headless_motion(popup, {20, double(second_entry_y)});
                       px_headless_button(popup, px_button_left, true, {20, double(second_entry_y)});
                       px_headless_button(popup, px_button_left, false, {20, double(second_entry_y)});
                   },
                   0, 2000, escape_menus);
    px_headless_button(strip, px_button_left, true, {10, line / 2}, px_mod_left_button);
    px_headless_button(strip, px_button_left, false, {10, line / 2});
    pump();
    EXPECT_FALSE(selected_before);
    ASSERT_EQ(delegate.runs.size(), 1u);
    EXPECT_EQ(delegate.runs[0].command, "save");

    // A press outside every popup dismisses the menu without a choice.
    delegate.runs.clear();
    when_menu_open([&] { return true; },
                   [&] {
                       px_window_t* popup = newest_window();
                       px_headless_button(popup, px_button_left, true, {-50, -50});
                   });
    px_headless_button(strip, px_button_left, true, {10, line / 2}, px_mod_left_button);
    pump();
    EXPECT_FALSE(px_state.menu_tracking);
    EXPECT_TRUE(delegate.runs.empty());
    EXPECT_EQ(others().size(), 1u);
}

TEST_F(menu_windows, alt_alone_reveals_a_hidden_bar_until_the_menu_closes) {
    const int bar = int(menu_line_height());
    px_set_menu_bar_hidden(owner, true);
    pump();
    ASSERT_TRUE(others().empty());
    const int full = client_height(owner);

    int height_while_open = 0;
    size_t windows_while_open = 0;
    when_menu_open([&] { return true; },
                   [&] {
                       height_while_open = client_height(owner);
                       windows_while_open = others().size();
                       press(newest_window(), px_key_escape);
                   });
    px_headless_key(owner, px_key_alt, true, px_mod_alt);
    px_headless_key(owner, px_key_alt, false, 0);
    pump();
    EXPECT_EQ(height_while_open, full - bar);
    EXPECT_EQ(windows_while_open, 2u) << "the bar and the File popup";
    EXPECT_TRUE(others().empty()) << "hidden again";
    EXPECT_EQ(client_height(owner), full);
    EXPECT_TRUE(delegate.runs.empty());

    // Alt with another key between is no reveal; nor is a letter no heading has.
    px_headless_key(owner, px_key_alt, true, px_mod_alt);
    px_headless_key(owner, 'q', true, px_mod_alt);
    px_headless_key(owner, 'q', false, px_mod_alt);
    px_headless_key(owner, px_key_alt, false, 0);
    pump();
    EXPECT_FALSE(px_state.menu_tracking);
    EXPECT_TRUE(others().empty());
}

TEST_F(menu_windows, a_window_destroyed_while_its_menu_is_open_takes_the_menu_with_it) {
    when_menu_open([] { return true; }, [&] { px_destroy_window(owner); });
    px_headless_key(owner, 'e', true, px_mod_alt);
    pump();
    EXPECT_FALSE(px_state.menu_tracking);
    EXPECT_TRUE(px_windows().empty()) << "the bar and the popup went with the window";
    EXPECT_TRUE(delegate.runs.empty());
}

// A control that calls back after each layout.
class layout_watcher : public test_control {
public:
    using test_control::test_control;
    std::function<void()> after_layout;
    void on_layout() override {
        test_control::on_layout();
        if (after_layout)
            after_layout();
    }
};

TEST_F(menu_windows, while_a_context_menu_is_open_the_program_keeps_working) {
    SP<layout_watcher> other_root(new layout_watcher("other"));
    window_impl* other = open(other_root.get(), 100, 100);
    ASSERT_NE(other, nullptr);
    const int layouts_before = other_root->layouts;

    std::vector<std::string> ran;
    bool escaped = false;
    bool deleted = false;
    auto one_shot = std::make_unique<recording_menu_delegate>(&deleted);
    when_menu_open([&] { return true; },
                   [&] {
                       px_window_t* popup = newest_window();
                       px_main_queue.post([&] { ran.push_back("work"); });
                       px_set_timeout([&] { ran.push_back("timer"); }, 100);
                       px_post_deferred([&] {
                           ran.push_back("deferred");
                           clock.advance(100);
                       });
                       // Laid out only by the menu loop's idle step; once the rest ran too, the
                       // menu goes without a choice.
                       other_root->after_layout = [&ran, popup, &other_root, &escaped] {
                           if (escaped)
                               return;
                           if (ran.size() == 3) {
                               escaped = true;
                               press(popup, px_key_escape);
                           } else {
                               other_root->mark_layout_dirty();
                           }
                       };
                       other_root->mark_layout_dirty();
                   });
    const size_t windows_before = px_windows().size();
    std::unique_ptr<memory_arena> arena;
    menu_item_t root = load(R"([{"caption": "Stage", "command": "stage"}])", arena);
    px_show_context_menu_with(owner, vec2{30, 40}, std::move(root), std::move(arena), std::move(one_shot));
    other_root->after_layout = nullptr;

    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"deferred", "timer", "work"}));
    EXPECT_GT(other_root->layouts, layouts_before);
    EXPECT_TRUE(deleted) << "the one-shot delegate goes with the menu";
    EXPECT_TRUE(delegate.runs.empty());
    EXPECT_FALSE(px_state.menu_tracking);
    pump();
    EXPECT_EQ(px_windows().size(), windows_before) << "the popup is gone";
}

} // namespace
