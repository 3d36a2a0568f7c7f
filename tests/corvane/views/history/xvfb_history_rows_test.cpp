// The golden scene's history rows in a real window on a private Xvfb server: the screen equals
// what the headless backend paints for the same rows, within 3 levels per channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/views/support/history_scene.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/support/text_font_support.h"
#include "support/loop_pump.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/window/support/headless_capture.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// Reads row by row from the top left, the order in which the two images are compared. The origin
// is the client area's place in the screenshot, which covers more than the window's content.
std::vector<uint32_t> client_pixels(const window_dump& shot, vec2 origin) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < history_scene::height; ++y)
        for (int x = 0; x < history_scene::width; ++x)
            rgb.push_back(shot.rgb(int(origin.x) + x, int(origin.y) + y));
    return rgb;
}

// The scene painted on a headless window, as 0xRRGGBB words.
std::vector<uint32_t> headless_rendering() {
    // Declared outside the callbacks because it owns the column: the first callback returns only a
    // raw pointer, and the last one releases the scene.
    std::unique_ptr<history_scene::scene> s;
    return test_support::headless_window_pixels(history_scene::width, history_scene::height,
                                                {[&] {
                                                     s = history_scene::make_scene();
                                                     return static_cast<control*>(s->column.get());
                                                 },
                                                 {},
                                                 [&] { s.reset(); }});
}

TEST(xvfb_history_rows, a_real_window_shows_the_rows_the_headless_backend_paints) {
    // A missing server skips the test, but a server without the screenshot tool fails it, so a
    // half-installed machine does not pass unnoticed.
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    // Has to exist before setenv runs, so that it can remember the value to put back.
    environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    const control_settings saved = ui_control_settings;
    // A moving row would make the pixels depend on when the screenshot is taken.
    ui_control_settings.animation_enabled = false;
    // Lives outside the block so that the pixels survive it; the window and the X session are gone
    // before the headless rendering starts.
    std::vector<uint32_t> screen;
    {
        // Declared first and therefore destroyed last, so the window's handler outlives the
        // factory and the session.
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        const std::unique_ptr<history_scene::scene> s = history_scene::make_scene();
        window* w = factory.create_window(nullptr, history_scene::width, history_scene::height,
                                          "Corvane history", 0, s->column.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        px_window_t* native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return s->column->draws > 0; }));
        // The shot waits for a second draw, requested once the window has painted. Comparing with
        // the recorded count makes sure that a new draw has really happened.
        const int draws = s->column->draws;
        s->column->invalidate();
        ASSERT_TRUE(pump_until([&] { return s->column->draws > draws; }));
        px_pump_message_loop(0);
        std::string error;
        std::optional<window_dump> shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        screen = client_pixels(*shot, px_client_to_screen(native));
        w->close();
        // Closing is completed by the message loop, so it is pumped until the owner hears of the
        // destruction, while the owner and the session still exist.
        pump_until([&] { return owner.destroyed > 0; });
    }
    ui_control_settings = saved;
    const std::vector<uint32_t> headless = headless_rendering();
    ASSERT_EQ(headless.size(), screen.size());
    // The tolerance applies to each channel: 0x80 against 0x83 still matches, 0x84 counts as a
    // different pixel.
    EXPECT_EQ(test_support::differing_pixels(screen, headless, 3), 0);
}

} // namespace
