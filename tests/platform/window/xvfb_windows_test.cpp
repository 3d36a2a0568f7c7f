// Real windows on an Xvfb server the test starts: they open cascaded, show their background colour
// in a screenshot, take clicks and key presses sent through XTest, and close through the close
// sequence when the window system asks.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/run_command.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::find_window;
using test_support::on_path;
using test_support::send_close;
using test_support::window_dump;
using test_support::xvfb_session;

// Runs the loop until the condition holds; false after ten seconds without it.
template <class Condition>
bool pump_windows_until(Condition condition, bool* loop_ended = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!px_pump_message_loop(50) && loop_ended)
            *loop_ended = true;
    }
    return true;
}

TEST(xvfb_windows, three_windows_open_cascade_take_input_and_close) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    // Declared first: windows still open when the session ends tell their handlers.
    handler_log logs[3];
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    ASSERT_STREQ(px_backend_name(), "x11");
    Display* peer = session.peer;
    const std::string* display_name = &session.display_name;

    // rgba8 colours: red, green, blue.
    const rgba8 backgrounds[3] = {rgba8{0xFF0000FF}, rgba8{0xFF00FF00}, rgba8{0xFFFF0000}};
    const uint32_t expected_rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    px_window_t* windows[3];
    for (int i = 0; i < 3; ++i) {
        const std::string title = "Corvane test " + std::to_string(i + 1);
        windows[i] = px_create_window(std::make_unique<recording_handler>(logs[i]), nullptr, 300, 200,
                                      title.c_str(), backgrounds[i], 0);
        ASSERT_NE(windows[i], nullptr);
        px_show_window(windows[i]);
    }
    ASSERT_TRUE(
        pump_windows_until([&] { return logs[0].paints > 0 && logs[1].paints > 0 && logs[2].paints > 0; }));

    XSync(peer, False);
    // Cascaded one, two and three frame steps from the corner (no window manager: 31-pixel steps).
    for (int i = 0; i < 3; ++i) {
        const Window w = find_window(peer, "Corvane test " + std::to_string(i + 1));
        ASSERT_NE(w, 0u) << i;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(peer, w, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, 31 * (i + 1)) << i;
        EXPECT_EQ(y, 31 * (i + 1)) << i;
    }

    std::string screenshot_error;
    const std::optional<window_dump> shot = test_support::take_screenshot(*display_name, &screenshot_error);
    ASSERT_TRUE(shot) << screenshot_error;
    const window_dump& dump = *shot;
    // Each window's uncovered corner, and the top window's middle.
    EXPECT_EQ(dump.rgb(31 + 10, 31 + 10), expected_rgb[0]);
    EXPECT_EQ(dump.rgb(62 + 10, 62 + 10), expected_rgb[1]);
    EXPECT_EQ(dump.rgb(93 + 150, 93 + 100), expected_rgb[2]);
    EXPECT_EQ(dump.rgb(93 + 299, 93 + 199), expected_rgb[2]);
    EXPECT_NE(dump.rgb(93 + 300, 93 + 200), expected_rgb[2]);

    // A click and key presses on the top window.
    px_activate_window(windows[2]);
    pump_windows_until([&] { return px_window_has_focus(windows[2]); });
    XTestFakeMotionEvent(peer, 0, 93 + 150, 93 + 100, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    const KeyCode a = XKeysymToKeycode(peer, XK_a);
    const KeyCode shift = XKeysymToKeycode(peer, XK_Shift_L);
    const KeyCode f5 = XKeysymToKeycode(peer, XK_F5);
    XTestFakeKeyEvent(peer, a, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, False, CurrentTime);
    XTestFakeKeyEvent(peer, shift, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, False, CurrentTime);
    XTestFakeKeyEvent(peer, shift, False, CurrentTime);
    XTestFakeKeyEvent(peer, f5, True, CurrentTime);
    XTestFakeKeyEvent(peer, f5, False, CurrentTime);
    XSync(peer, False);
    handler_log& top = logs[2];
    ASSERT_TRUE(pump_windows_until([&] { return top.of_kind(px_event_key).size() >= 8; }));

    const auto buttons = top.of_kind(px_event_mouse_button);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].button.button, px_button_left);
    EXPECT_EQ(buttons[0].button.click_count, 1);
    EXPECT_EQ(buttons[0].button.position.x, 150.5);
    EXPECT_EQ(buttons[0].button.position.y, 100.5);
    EXPECT_EQ(buttons[0].button.modifiers & px_mod_left_button, px_mod_left_button);
    EXPECT_EQ(buttons[1].button.click_count, 0);

    struct key_t {
        bool down;
        int32_t code;
        uint32_t modifiers;
    };
    const key_t expected_keys[] = {
        {true, 'a', 0},
        {false, 'a', 0},
        {true, px_key_shift, px_mod_shift},
        {true, 'a', px_mod_shift},
        {false, 'a', px_mod_shift},
        {false, px_key_shift, 0},
        {true, px_key_f1 + 4, 0},
        {false, px_key_f1 + 4, 0},
    };
    const auto keys = top.of_kind(px_event_key);
    ASSERT_EQ(keys.size(), std::size(expected_keys));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key.down, expected_keys[i].down) << i;
        EXPECT_EQ(keys[i].key.key_code, expected_keys[i].code) << i;
        EXPECT_EQ(keys[i].key.modifiers, expected_keys[i].modifiers) << i;
    }
    std::vector<uint32_t> typed;
    for (const px_event_t& e : top.of_kind(px_event_char))
        typed.push_back(e.character.code_point);
    EXPECT_EQ(typed, (std::vector<uint32_t>{'a', 'A'}));

    // The window system's close button on each window: close request, destroy event, handler deleted;
    // the loop ends with the last window.
    bool loop_ended = false;
    for (int i = 0; i < 3; ++i) {
        send_close(peer, find_window(peer, "Corvane test " + std::to_string(i + 1)));
        ASSERT_TRUE(pump_windows_until([&] { return logs[i].destroyed == 1; }, &loop_ended)) << i;
        EXPECT_EQ(std::vector<std::string>(logs[i].lines.end() - 3, logs[i].lines.end()),
                  (std::vector<std::string>{"close_request", "event 9", "deleted"}))
            << i;
        EXPECT_EQ(px_windows().size(), size_t(2 - i));
    }
    if (!loop_ended)
        loop_ended = !px_pump_message_loop(0);
    EXPECT_TRUE(loop_ended);
    XSync(peer, False);
    EXPECT_EQ(find_window(peer, "Corvane test 1"), 0u);
}

// The window X gives the keyboard to now, seen from the peer.
Window x_focus(Display* peer) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer, &focus, &revert);
    return focus;
}

// No window manager runs: a window shown (or activated before it maps) takes the keyboard itself,
// as one shown on other systems is activated; one shown without activation, and popups, do not.
TEST(xvfb_windows, a_shown_window_takes_the_keyboard_without_a_window_manager) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log logs[4];
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    // The pointer away from every window: the keyboard must not follow it into one.
    XTestFakeMotionEvent(peer, 0, DisplayWidth(peer, 0) - 1, DisplayHeight(peer, 0) - 1, CurrentTime);
    XSync(peer, False);
    auto make = [&](int i, const char* title, uint32_t flags) {
        return px_create_window(std::make_unique<recording_handler>(logs[i]), nullptr, 200, 120, title,
                                rgba8{0xFF808080}, flags);
    };

    px_window_t* shown = make(0, "Corvane shown", 0);
    ASSERT_NE(shown, nullptr);
    px_show_window(shown);
    ASSERT_TRUE(pump_windows_until([&] { return px_window_has_focus(shown); })) << "the shown window";
    EXPECT_EQ(x_focus(peer), find_window(peer, "Corvane shown"));

    px_window_t* quiet = make(1, "Corvane quiet", 0);
    px_show_window_no_activate(quiet);
    px_window_t* popup = make(2, "Corvane popup", px_window_popup);
    px_show_window(popup);
    ASSERT_TRUE(pump_windows_until([&] { return logs[1].paints > 0 && logs[2].paints > 0; }));
    XSync(peer, False);
    px_pump_message_loop(50);
    EXPECT_TRUE(px_window_has_focus(shown)) << "taken by a window shown without activation, or a popup";

    // Shown in a batch: activated before the server has mapped it.
    px_window_t* batched = make(3, "Corvane batched", 0);
    px_begin_window_batch();
    px_show_window(batched);
    px_end_window_batch();
    ASSERT_TRUE(pump_windows_until([&] { return px_window_has_focus(batched); })) << "the batched window";
    EXPECT_FALSE(px_window_has_focus(shown));

    for (px_window_t* w : {shown, quiet, popup, batched})
        px_destroy_window(w);
}

TEST(xvfb_windows, a_transparent_window_keeps_premultiplied_alpha) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log log;
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    // rgba8: blue at half alpha.
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 40, 30,
                                           "Corvane translucent", rgba8{0x80FF0000}, px_window_transparent);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    ASSERT_TRUE(pump_windows_until([&] { return log.paints > 0; }));
    XSync(session.peer, False);
    const Window frame = find_window(session.peer, "Corvane translucent");
    ASSERT_NE(frame, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(session.peer, frame, &attributes));
    EXPECT_EQ(attributes.depth, 32);
    XImage* image = XGetImage(session.peer, frame, 10, 10, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0), 0x80000080ul);
    XDestroyImage(image);
    px_destroy_window(window);
    EXPECT_EQ(log.destroyed, 1);
}

} // namespace

TEST(xvfb_windows, a_pointer_grab_by_another_client_ends_hover_and_presses) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log log;
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 300, 200,
                                           "Corvane grab", rgba8{0xFF808080}, 0);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    ASSERT_TRUE(pump_windows_until([&] { return log.paints > 0; }));
    XSync(peer, False);
    const Window frame = find_window(peer, "Corvane grab");
    ASSERT_NE(frame, 0u);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(peer, frame, DefaultRootWindow(peer), 0, 0, &x, &y, &child);

    // The pointer hovers over the window, a button goes down (a drag starts), then another program
    // grabs the pointer as a window manager or screenshot tool would once the button is up.
    XTestFakeMotionEvent(peer, 0, x + 100, y + 80, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(pump_windows_until([&] { return !log.of_kind(px_event_mouse_move).empty(); }));
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeMotionEvent(peer, 0, x + 120, y + 90, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(pump_windows_until([&] { return !log.of_kind(px_event_mouse_button).empty(); }));
    // While the button is held the press is our grab: the server refuses anyone else's.
    EXPECT_EQ(XGrabPointer(peer, DefaultRootWindow(peer), False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              AlreadyGrabbed);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XSync(peer, False);
    ASSERT_TRUE(pump_windows_until([&] { return log.of_kind(px_event_mouse_button).size() == 2; }));
    log.clear();
    ASSERT_EQ(XGrabPointer(peer, DefaultRootWindow(peer), False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(peer, False);
    ASSERT_TRUE(pump_windows_until([&] { return !log.of_kind(px_event_capture_lost).empty(); }));
    std::vector<int32_t> kinds;
    for (const px_event_t& e : log.events)
        if (e.kind == px_event_mouse_leave || e.kind == px_event_capture_lost)
            kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{px_event_mouse_leave, px_event_capture_lost}));

    // Once the grab ends, a move over the window is an ordinary move again.
    XUngrabPointer(peer, CurrentTime);
    XTestFakeMotionEvent(peer, 0, x + 130, y + 95, CurrentTime);
    XSync(peer, False);
    log.clear();
    ASSERT_TRUE(pump_windows_until([&] { return !log.of_kind(px_event_mouse_move).empty(); }));
    EXPECT_TRUE(log.of_kind(px_event_capture_lost).empty());
    px_destroy_window(window);
    pump_windows_until([&] { return log.destroyed == 1; });
}
