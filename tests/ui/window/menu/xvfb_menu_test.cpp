// Menus in real windows on a private Xvfb server: Alt+F opens the File menu below the menu bar,
// keys and an XTest click on the grabbed popup run entries through the delegate, and Alt alone
// reveals a hidden bar that Escape hides again.
#include "ui/window/support/window_test_support.h"

#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/support/json_values.h"
#include "platform/support/recording_menu_delegate.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/window/menu/menu_style.h"
#include "ui/window/menu/menu_windows.h"
#include "ui/window/support/menu_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::recording_menu_delegate;
using test_support::when_menu_open;
using test_support::window_dump;
using test_support::xvfb_session;

// find_client takes the first pixel of this colour in a screenshot for the client's corner, so
// nothing above or left of the root may show it.
constexpr uint32_t menu_root_rgb = 0x203040;

using test_support::tap;

// Alt stays down while the key is tapped, which makes the pair one chord. XTest takes keycodes,
// hence the conversion from keysyms, and the final XSync returns once the server has processed the
// requests.
void alt_chord(Display* peer, KeySym key) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), True, CurrentTime);
    tap(peer, key);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), False, CurrentTime);
    XSync(peer, False);
}

void click(Display* peer, int x, int y) {
    // XTest button events carry no position, so the pointer has to be moved first; -1 means the
    // screen the pointer is already on.
    XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XSync(peer, False);
}

class xvfb_menu_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_menu_test_fonts(); }

    void SetUp() override {
        // A skip or a failed ASSERT here leaves out the test body, but TearDown still runs.
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
        ASSERT_TRUE(session_.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        install_menu_windows();
        px_set_default_menu_delegate(&delegate_);
        // load_menu builds from this arena, so it is handed to px_set_main_menu together with the
        // root and both pass to the same owner.
        auto arena = std::make_unique<memory_arena>(4096, 4096);
        menu_item_t root = load_menu(parse_value(R"([
            {"caption": "File", "mnemonic": "F", "children": [
                {"caption": "Open", "command": "open"},
                {"caption": "Save", "command": "save"}]},
            {"caption": "Edit", "mnemonic": "E", "children": [{"caption": "Copy", "command": "copy"}]}
        ])"),
                                     *arena);
        px_set_main_menu(std::move(root), std::move(arena));

        factory_ = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        // rgba8 keeps red in its lowest byte, so red and blue trade places: 0x203040 becomes
        // 0xFF403020, and the screenshot reads 0x203040 again.
        root_ = new test_control("root", nullptr,
                                 rgba8{0xFF000000u | (menu_root_rgb & 0xFF) << 16 | (menu_root_rgb & 0xFF00) |
                                       menu_root_rgb >> 16});
        window* w = factory_->create_window(nullptr, 300, 200, "Corvane menus", 0, root_.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner_);
        w->show();
        ASSERT_TRUE(pump_until([&] { return root_->draws > 0; }));
        owner = w->native_window();
        px_activate_window(owner);
        // Activation takes effect through the X server, and the fake keys go to whichever window
        // has the focus, so no test may start before it has arrived.
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(owner); }));
        px_pump_message_loop(0);
    }

    // The delegate points into this fixture and the hooks are global to the process, so all are
    // cleared before the members are destroyed.
    void TearDown() override {
        px_set_main_menu(menu_item_t{}, nullptr);
        px_set_menu_popup_hook(nullptr);
        px_set_menu_bar_hooks(px_menu_bar_hooks{});
        px_set_default_menu_delegate(nullptr);
    }

    std::optional<window_dump> screenshot() { return test_support::take_screenshot(session_.display_name); }

    // The client area's top-left on the screen: the first pixel of the root's colour.
    bool find_client(int& x, int& y) {
        // Rows are scanned top down and each from the left, so the first match is the corner. Call
        // it before a menu opens, since a popup would cover that corner; on false, x and y are
        // unchanged.
        const std::optional<window_dump> shot = screenshot();
        if (!shot)
            return false;
        for (uint32_t row = 0; row < shot->height(); ++row) {
            for (uint32_t column = 0; column < shot->width(); ++column) {
                if (shot->rgb(int(column), int(row)) == menu_root_rgb) {
                    x = int(column);
                    y = int(row);
                    return true;
                }
            }
        }
        return false;
    }

    // Escape closes whatever menu a failed check left open.
    std::function<void()> escape() {
        Display* peer = session_.peer;
        // The closure captures the connection by value and not the fixture; the connection must
        // still be open when it runs.
        return [peer] {
            tap(peer, XK_Escape);
            tap(peer, XK_Escape);
        };
    }

    // A menu still open after twenty seconds is closed, so that a lost key fails the test instead
    // of hanging it.
    void arm_watchdog() {
        // The timeout is not cancelled, so it checks for a tracked menu and does nothing when none
        // is open. It comes after when_menu_open has given up: 500 tries 20 ms apart take about
        // ten seconds, plus the time for screenshots.
        px_set_timeout(
            [close = escape()] {
                if (px_state.menu_tracking)
                    close();
            },
            20000);
    }

    // Declared first so that they go last: the windows are destroyed with the session.
    recording_menu_delegate delegate_;
    recording_owner owner_;
    std::unique_ptr<default_window_factory> factory_;
    SP<test_control> root_;
    px_window_t* owner = nullptr;
    xvfb_session session_;
};

TEST_F(xvfb_menu_test, alt_f_opens_the_file_menu_below_the_bar_and_down_enter_runs_save) {
    int x = 0, y = 0;
    ASSERT_TRUE(find_client(x, y));
    const int line = int(menu_line_height());
    // The middle of the popup's first entry, counted from the client's top: past the border and
    // the padding, then half a line.
    const int first_row = y + int(menu_popup_border + menu_popup_padding) + line / 2;
    std::optional<window_dump> open_shot;
    Display* peer = session_.peer;
    // Queued before the keys are sent, because the open menu runs its own loop and only timeouts
    // act inside it.
    when_menu_open(
        [&] {
            // Every try replaces the shot, and the one showing the first entry selected is kept
            // for the pixel checks below. If that never appears, the last try remains and those
            // checks show what was on the screen.
            open_shot = screenshot();
            return open_shot && open_shot->rgb(x + 10, first_row) == 0x0078D4;
        },
        [peer] {
            // The menu opens with Open selected, so one Down reaches Save.
            tap(peer, XK_Down);
            tap(peer, XK_Return);
        },
        20, 500, escape());
    arm_watchdog();
    alt_chord(peer, XK_f);
    // Also ends when the menu closes without running anything. The shot is part of that condition
    // because tracking is false before the menu opens as well.
    ASSERT_TRUE(
        pump_until([&] { return !delegate_.runs.empty() || (open_shot && !px_state.menu_tracking); }));
    ASSERT_TRUE(open_shot);
    // The open heading over the bar's colour, the popup's border below the bar at the client's left,
    // its first entry selected and the second one not.
    EXPECT_EQ(open_shot->rgb(x + 2, y - line + 2), 0xCCE4F7u);
    EXPECT_EQ(open_shot->rgb(x + 280, y - line / 2), 0xF0F0F0u);
    EXPECT_EQ(open_shot->rgb(x, first_row), 0xA0A0A0u);
    EXPECT_EQ(open_shot->rgb(x + 10, first_row), 0x0078D4u);
    EXPECT_EQ(open_shot->rgb(x + 10, first_row + line), 0xFBFBFBu);
    ASSERT_EQ(delegate_.runs.size(), 1u);
    EXPECT_EQ(delegate_.runs[0].command, "save");
    EXPECT_EQ(delegate_.runs[0].window, owner);
}

TEST_F(xvfb_menu_test, a_click_on_the_heading_and_one_on_an_entry_run_it) {
    int x = 0, y = 0;
    ASSERT_TRUE(find_client(x, y));
    const int line = int(menu_line_height());
    // The middle of the second entry: with a line of 20 pixels, line + line / 2 adds 30 below the
    // padding.
    const int second_row = y + int(menu_popup_border + menu_popup_padding) + line + line / 2;
    Display* peer = session_.peer;
    when_menu_open(
        [&] {
            const std::optional<window_dump> shot = screenshot();
            // The colour of an unselected entry at the very point to be clicked shows that the
            // popup is already painted there.
            return shot && shot->rgb(x + 10, second_row) == 0xFBFBFB;
        },
        [&] { click(peer, x + 20, second_row); }, 20, 500, escape());
    arm_watchdog();
    // The bar is one line high and sits directly above the client area, so half a line above y is
    // its middle.
    click(peer, x + 10, y - line / 2);
    ASSERT_TRUE(pump_until([&] { return !delegate_.runs.empty(); }));
    EXPECT_EQ(delegate_.runs[0].command, "save");

    // A click outside the menu dismisses it.
    delegate_.runs.clear();
    bool dismissed = false;
    when_menu_open([] { return true; }, [&] { click(peer, x + 250, y + 150); }, 20, 500, escape());
    click(peer, x + 10, y - line / 2);
    ASSERT_TRUE(pump_until([&] {
        dismissed = !px_state.menu_tracking;
        return dismissed;
    }));
    px_pump_message_loop(0);
    EXPECT_TRUE(delegate_.runs.empty());
}

TEST_F(xvfb_menu_test, alt_alone_reveals_a_hidden_bar_and_escape_hides_it) {
    const int line = int(menu_line_height());
    // A visible bar takes one line from the client area: a client height of 180 with a line of 20
    // gives 200 once the bar is hidden.
    const double full = px_get_client_size(owner).y + line;
    px_set_menu_bar_hidden(owner, true);
    px_pump_message_loop(0);
    ASSERT_EQ(px_get_client_size(owner).y, full);

    // Zero also means that the step has not run yet, which keeps the wait below from ending before
    // the menu has opened.
    double height_while_open = 0;
    Display* peer = session_.peer;
    when_menu_open([] { return true; },
                   [&] {
                       // Measured before Escape, since closing the menu hides the bar and gives
                       // its line back to the client.
                       height_while_open = px_get_client_size(owner).y;
                       tap(peer, XK_Escape);
                   },
                   20, 500, escape());
    arm_watchdog();
    tap(peer, XK_Alt_L);
    ASSERT_TRUE(pump_until([&] { return height_while_open > 0 && !px_state.menu_tracking; }));
    px_pump_message_loop(0);
    EXPECT_EQ(height_while_open, full - line);
    EXPECT_EQ(px_get_client_size(owner).y, full);
    EXPECT_TRUE(delegate_.runs.empty());
}

} // namespace
