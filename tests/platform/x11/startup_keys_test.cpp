// The safe-mode keys read before the platform starts, over a connection of their own: Shift and Alt
// count only while Ctrl and Super are up; without a display the answer is no.
#include "platform/px_input.h"

#include "platform/support/xvfb_session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

TEST(startup_keys, shift_and_alt_without_ctrl_before_the_platform_starts) {
    test_support::environment_guard environment({"DISPLAY", "CORVANE_PLATFORM"});
    unsetenv("CORVANE_PLATFORM");
    unsetenv("DISPLAY");
    EXPECT_FALSE(px_shift_alt_held());

    test_support::xvfb_server server;
    const std::optional<std::string> display_name = server.start();
    if (!display_name)
        GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", display_name->c_str(), 1);
    Display* peer = XOpenDisplay(display_name->c_str());
    ASSERT_NE(peer, nullptr);
    const auto press = [&](KeySym key, bool down) {
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), down ? True : False, CurrentTime);
        XSync(peer, False);
    };

    EXPECT_FALSE(px_shift_alt_held());
    press(XK_Shift_L, true);
    EXPECT_FALSE(px_shift_alt_held());
    press(XK_Alt_L, true);
    EXPECT_TRUE(px_shift_alt_held());
    press(XK_Control_L, true);
    EXPECT_FALSE(px_shift_alt_held());
    press(XK_Control_L, false);
    EXPECT_TRUE(px_shift_alt_held());
    // Asked for headless, the real keyboard is not asked.
    setenv("CORVANE_PLATFORM", "headless", 1);
    EXPECT_FALSE(px_shift_alt_held());
    unsetenv("CORVANE_PLATFORM");
    press(XK_Alt_L, false);
    press(XK_Shift_L, false);
    EXPECT_FALSE(px_shift_alt_held());
    XCloseDisplay(peer);
}

} // namespace
