// What a real window tells the window manager about its frame (the icon, the dark or light variant,
// the frame dropped for a title bar of its own), and a display that goes away under the program.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/px_appearance.h"
#include "platform/px_placement.h"
#include "platform/state/window_record.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::environment_guard;
using test_support::find_window;
using test_support::on_path;
using test_support::xvfb_session;

std::vector<long> long_property(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

std::string text_property(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

class xvfb_frame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        setenv("CORVANE_DARK", "1", 1);
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    }
    void TearDown() override { px_set_program_icon(nullptr, 0, 0); }

    // A shown window and its X window, seen from the other connection.
    px_window_t* open(const char* title) {
        px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 200, 100,
                                               title, rgba8{0xFF808080u}, 0);
        if (!window)
            return nullptr;
        px_show_window(window);
        // The variant is the last of the properties a new window sets that these tests read.
        test_support::pump_until([&] {
            x_window = find_window(session.peer, title);
            return x_window && !text_property(session.peer, x_window, "_GTK_THEME_VARIANT").empty();
        });
        return x_window ? window : nullptr;
    }

    environment_guard environment{{"CORVANE_DARK"}};
    handler_log log;
    xvfb_session session;
    Window x_window = 0;
};

TEST_F(xvfb_frame, a_window_names_its_icon_its_variant_and_whether_the_manager_draws_its_frame) {
    // An opaque blue program icon, 48 pixels square.
    const std::vector<uint32_t> blue(48 * 48, 0xFF0000FFu);
    px_set_program_icon(blue.data(), 48, 48);
    px_window_t* window = open("Corvane frame");
    ASSERT_NE(window, nullptr);
    Display* peer = session.peer;

    // The small size of scale 1, then 32 and 48: width, height and the pixels of each.
    const std::vector<long> icon = long_property(peer, x_window, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), size_t(3 * 2 + 16 * 16 + 32 * 32 + 48 * 48));
    EXPECT_EQ(icon[0], 16);
    EXPECT_EQ(icon[1], 16);
    EXPECT_EQ(uint32_t(icon[2]), 0xFF0000FFu);
    EXPECT_EQ(icon[2 + 256], 32);
    EXPECT_EQ(icon[2 + 256 + 2 + 1024], 48);

    EXPECT_EQ(text_property(peer, x_window, "_GTK_THEME_VARIANT"), "dark");
    px_set_title_bar_style(window, px_title_bar_style_light);
    EXPECT_TRUE(test_support::pump_until(
        [&] { return text_property(peer, x_window, "_GTK_THEME_VARIANT") == "light"; }));

    // Motif hints: decorations given, none while the window draws its own title bar, all after.
    const color opaque{0.5, 0.5, 0.5, 1};
    const auto motif_hints_become = [&](std::vector<long> hints) {
        return test_support::pump_until(
            [&] { return long_property(peer, x_window, "_MOTIF_WM_HINTS") == hints; });
    };
    px_set_custom_title_bar(window, opaque, opaque);
    EXPECT_TRUE(motif_hints_become({2, 0, 0, 0, 0}));
    px_set_custom_title_bar(window, color{}, color{});
    EXPECT_TRUE(motif_hints_become({2, 0, 1, 0, 0}));
}

TEST_F(xvfb_frame, a_display_that_goes_away_ends_the_loop_with_a_log_line) {
    ASSERT_NE(open("Corvane lost"), nullptr);
    log_capture logged;
    // The server drops our connection, as it does when it ends.
    XKillClient(session.peer, x_window);
    XSync(session.peer, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline)
        ended = !px_pump_message_loop(5);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(logged.contains("Lost the connection to the X server"));
}

// Without a window manager to hand it to, a drag on the caption moves the window by our own grab.
TEST_F(xvfb_frame, without_a_window_manager_the_caption_moves_the_window_itself) {
    px_window_t* window = open("Corvane own move");
    ASSERT_NE(window, nullptr);
    const color opaque{0.5, 0.5, 0.5, 1};
    px_set_custom_title_bar(window, opaque, opaque);
    px_set_title_bar_areas(window, {{6, 8, 22, 24}, {}, {150, 0, 199, 31}});
    px_set_window_position(window, {100, 100}, false);
    ASSERT_TRUE(test_support::pump_until([&] { return window->client_x == 100 && window->client_y == 100; }));
    Display* peer = session.peer;
    XTestFakeMotionEvent(peer, -1, 150, 115, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XSync(peer, False);
    // The press reaches the window before the move, which its grab then follows.
    XTestFakeMotionEvent(peer, -1, 230, 175, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(test_support::pump_until([&] { return window->client_x == 180 && window->client_y == 160; }))
        << window->client_x << ", " << window->client_y;
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XTestFakeMotionEvent(peer, -1, 300, 300, CurrentTime);
    XSync(peer, False);
    px_pump_message_loop(50);
    EXPECT_EQ(window->client_x, 180);
    EXPECT_EQ(window->client_y, 160);
}

// Escape ends a move of our own where it started and frees the pointer; the button's release
// afterwards moves nothing.
TEST_F(xvfb_frame, escape_puts_a_window_moved_by_our_own_grab_back_and_frees_the_pointer) {
    px_window_t* window = open("Corvane own move escape");
    ASSERT_NE(window, nullptr);
    const color opaque{0.5, 0.5, 0.5, 1};
    px_set_custom_title_bar(window, opaque, opaque);
    px_set_title_bar_areas(window, {{6, 8, 22, 24}, {}, {150, 0, 199, 31}});
    px_set_window_position(window, {100, 100}, false);
    ASSERT_TRUE(test_support::pump_until([&] { return window->client_x == 100 && window->client_y == 100; }));
    Display* peer = session.peer;
    const auto pointer_free = [&] {
        const int result = XGrabPointer(peer, DefaultRootWindow(peer), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        if (result == GrabSuccess)
            XUngrabPointer(peer, CurrentTime);
        XSync(peer, False);
        return result == GrabSuccess;
    };
    XTestFakeMotionEvent(peer, -1, 150, 115, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeMotionEvent(peer, -1, 230, 175, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(test_support::pump_until([&] { return window->client_x == 180 && window->client_y == 160; }))
        << window->client_x << ", " << window->client_y;
    EXPECT_FALSE(pointer_free());

    // The keyboard follows the pointer into the window, which holds it.
    const KeyCode escape = XKeysymToKeycode(peer, XK_Escape);
    XTestFakeKeyEvent(peer, escape, True, CurrentTime);
    XTestFakeKeyEvent(peer, escape, False, CurrentTime);
    XSync(peer, False);
    EXPECT_TRUE(test_support::pump_until([&] { return window->client_x == 100 && window->client_y == 100; }))
        << window->client_x << ", " << window->client_y;
    EXPECT_TRUE(test_support::pump_until(pointer_free));
    XTestFakeMotionEvent(peer, -1, 300, 300, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XSync(peer, False);
    px_pump_message_loop(50);
    EXPECT_EQ(window->client_x, 100);
    EXPECT_EQ(window->client_y, 100);
}

} // namespace
