// A question box on a private Xvfb server: it shows (seen in a screenshot) and answers what XTest
// types and clicks, as the platform's px_yes_no_cancel.
#include "ui/window/support/window_test_support.h"

#include "platform/px_dialog.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/window/dialog/dialog_box_control.h"
#include "ui/window/factory/dialog_box_window.h"
#include "ui/window/impl/window_list.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::take_screenshot;
using test_support::window_dump;
using test_support::xvfb_session;

// The default button's fill (0xRRGGBB).
constexpr uint32_t default_button_rgb = 0x1A6AC0;

using test_support::tap;

size_t count_rgb(const window_dump& shot, uint32_t rgb) {
    size_t count = 0;
    for (uint32_t y = 0; y < shot.height(); ++y) {
        for (uint32_t x = 0; x < shot.width(); ++x)
            count += shot.rgb(static_cast<int>(x), static_cast<int>(y)) == rgb;
    }
    return count;
}

// Runs act once the newest window (the dialog) has the focus, checking again every 10 ms.
void when_focused(std::function<void(window_impl&)> act) {
    px_set_timeout(
        [act] {
            window_impl* dialog = window_list().back();
            if (window_list().size() > 1 && px_window_has_focus(dialog->native_window()))
                act(*dialog);
            else
                when_focused(act);
        },
        10);
}

TEST(xvfb_dialog, a_question_shows_and_answers_enter_a_click_on_no_and_esc) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    recording_owner owner;
    default_window_factory factory(nullptr, nullptr, nullptr);
    // Declared after the factory and the owner: the session's end destroys the window first.
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    install_dialog_box_hook();
    struct unhook {
        ~unhook() { px_set_dialog_box_hook(nullptr); }
    } unhook_at_end;

    SP<test_control> root(new test_control("root", nullptr, rgba8{0xFF808080u}));
    window* w = factory.create_window(nullptr, 500, 400, "Corvane owner", 0, root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
    Display* peer = session.peer;

    // Enter: Yes, the default; the box is on the screen by then.
    size_t blue = 0;
    std::string screenshot_error;
    when_focused([&](window_impl&) {
        for (int attempt = 0; attempt < 50 && blue < 400; ++attempt) {
            px_pump_message_loop(10);
            if (std::optional<window_dump> shot = take_screenshot(session.display_name, &screenshot_error))
                blue = count_rgb(*shot, default_button_rgb);
        }
        tap(peer, XK_Return);
    });
    EXPECT_EQ(px_yes_no_cancel(w->native_window(), "Push the branch?", nullptr, nullptr, nullptr),
              px_dialog_yes);
    EXPECT_GE(blue, 400u) << screenshot_error;

    // A click on the second button: No.
    when_focused([&](window_impl& dialog) {
        const rect r = static_cast<dialog_box_control*>(dialog.get_root_control())->button_rect(1);
        int x = 0, y = 0;
        Window child = 0;
        // The box is titled with the application name; its client area starts at the frame's corner.
        XTranslateCoordinates(peer, test_support::find_window(peer, "Corvane"), DefaultRootWindow(peer),
                              static_cast<int>(r.x0 + r.x1) / 2, static_cast<int>(r.y0 + r.y1) / 2, &x, &y,
                              &child);
        XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XSync(peer, False);
    });
    EXPECT_EQ(px_yes_no_cancel(w->native_window(), "Push the branch?", nullptr, nullptr, nullptr),
              px_dialog_no);

    // Esc: Cancel.
    when_focused([&](window_impl&) { tap(peer, XK_Escape); });
    EXPECT_EQ(px_yes_no_cancel(w->native_window(), "Push the branch?", nullptr, nullptr, nullptr),
              px_dialog_cancel);
    pump_until([] { return window_list().size() == 1; });
    EXPECT_EQ(window_list().size(), 1u);
}

} // namespace
