// An armed hazard button in a real window on a private Xvfb server: its hint appears in a window of
// its own just below the button, the button's window keeps the keyboard focus, and the screen shows
// the hint's text there.
#include "ui/builders/controls/hazard_button.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <optional>

#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

constexpr rect hazard_rect{100, 60, 220, 90};

// The window is on the screen once its root drew.
class painted_root : public control {
public:
    int draws = 0;
    void draw(px_render_context&, rect) override { ++draws; }
};

// Pixels in the rectangle (screen coordinates) far from white: the hint's text.
int dark_pixels(const window_dump& shot, const rect& r) {
    int count = 0;
    for (int y = int(r.y0); y < int(r.y1); ++y)
        for (int x = int(r.x0); x < int(r.x1); ++x)
            if ((shot.rgb(x, y) & 0xFF) < 0x80)
                ++count;
    return count;
}

TEST(xvfb_hazard_button, an_armed_button_shows_its_hint_below_it_without_taking_the_focus) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    manual_timers timers;
    std::optional<window_dump> shot;
    rect owner_screen, hint_screen;
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        // Declared after the factory and the owner: the session's end destroys the windows first.
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();

        int confirmed = 0;
        hazard_button_builder builder(&factory, &timers.timers, "Abort rebase", [&] { ++confirmed; });
        const SP<painted_root> root(new painted_root);
        const SP<control> made = builder.create();
        auto& button = static_cast<hazard_button_control&>(*made);
        root->add_child(made.get());
        made->set_bounds(hazard_rect);
        window* w = factory.create_window(nullptr, 320, 200, "Corvane hazard", 0, root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        px_window_t* native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
        px_activate_window(native);
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(native); }));

        Display* peer = session.peer;
        owner_screen = px_get_client_screen_rect(native);
        const int cx = int(owner_screen.x0 + (hazard_rect.x0 + hazard_rect.x1) / 2);
        const int cy = int(owner_screen.y0 + (hazard_rect.y0 + hazard_rect.y1) / 2);
        XTestFakeMotionEvent(peer, -1, cx, cy, CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XSync(peer, False);
        ASSERT_TRUE(pump_until([&] { return button.armed(); }));
        EXPECT_EQ(confirmed, 0);

        timers.advance(1000);
        ASSERT_NE(button.hints().hint_window(), nullptr);
        px_window_t* hint_native = button.hints().hint_window()->native_window();
        ASSERT_TRUE(pump_until([&] {
            const rect r = px_get_client_screen_rect(hint_native);
            return r.y0 == owner_screen.y0 + hazard_rect.y1 + 1 && r.y1 > r.y0;
        })) << "the hint lies one unit below the button";
        hint_screen = px_get_client_screen_rect(hint_native);
        // Let the hint paint, and let a focus change (there must be none) arrive.
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(10);
        EXPECT_TRUE(px_window_has_focus(native)) << "the hint must not take the focus";
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(peer, &focused, &revert);
        EXPECT_NE(focused, Window(0));

        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
    }
    EXPECT_GE(hint_screen.x0, owner_screen.x0 + hazard_rect.x0 - (hint_screen.x1 - hint_screen.x0));
    EXPECT_GT(dark_pixels(*shot, hint_screen), 20) << "the hint's text is on the screen";
    const rect below_hint{hint_screen.x0, hint_screen.y1 + 4, hint_screen.x1, hint_screen.y1 + 40};
    EXPECT_EQ(dark_pixels(*shot, below_hint), 0) << "and nothing else is drawn under it";
}

} // namespace
