// A demo window on an Xvfb server the test starts: text, a border and a gradient painted by the raster
// context reach the screen; a screenshot taken with xwd is checked at a few points.
#include "platform/support/platform_test_support.h"

#include "platform/font/font_lookup.h"
#include "render/raster/skia_render_context.h"
#include "support/run_command.h"
#include "support/xvfb.h"

#include <csignal>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test_support::on_path;
using test_support::xvfb_server;

class demo_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    void paint(px_render_context* c, const rect& bounds, const rect* dirty, int count) override {
        recording_handler::paint(c, bounds, dirty, count);
        rect gradient{10, 10, 110, 30};
        vec2 p1{10, 10}, p2{10, 30};
        c->draw_linear_gradient(&gradient, &p1, &p2, rgba8{0xFF0000FFu}, rgba8{0xFFFF0000u}); // red to blue
        rect box{10, 40, 110, 80};
        float radii[4] = {0, 0, 0, 0};
        border_style border;
        for (int i = 0; i < 4; ++i)
            border.widths[i] = 2, border.colors[i] = argb_color{0xFF008000u};
        c->draw_rounded_rect(&box, rgba8{0xFFFFFFFFu}, radii, &border);
        px_font* font = px_get_font("DejaVu Sans", 16, font_option::directwrite);
        c->draw_text(font, {120, 10}, rgba8{0xFF000000u}, substring("Corvane"), false);
    }
};

TEST(xvfb_raster_demo, text_border_and_gradient_reach_the_screen) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    xvfb_server server;
    const std::optional<std::string> display = server.start("640x480x24");
    ASSERT_TRUE(display) << "Xvfb did not start";
    const std::string saved_platform = std::getenv("CORVANE_PLATFORM") ? std::getenv("CORVANE_PLATFORM") : "";
    setenv("DISPLAY", display->c_str(), 1);
    unsetenv("CORVANE_PLATFORM");
    unsetenv("CORVANE_SCALE");
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    // Outlives the platform: the window tells its handler at shut-down.
    handler_log log;
    struct platform_guard {
        std::string platform;
        ~platform_guard() {
            px_shutdown();
            px_set_paint_hooks(px_paint_hooks{});
            if (!platform.empty())
                setenv("CORVANE_PLATFORM", platform.c_str(), 1);
        }
    } guard{saved_platform};
    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    ASSERT_STREQ(px_backend_name(), "x11");
    install_raster_renderer();

    // Background rgba8 bytes C0 E0 F0: the screenshot finds the window by it.
    px_window_t* window = px_create_window(std::make_unique<demo_handler>(log), nullptr, 220, 100, "demo",
                                           rgba8{0xFFF0E0C0u}, 0);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.paints == 0 && std::chrono::steady_clock::now() < deadline)
        px_pump_message_loop(50);
    ASSERT_GT(log.paints, 0);
    px_pump_message_loop(0);

    std::string screenshot_error;
    const std::optional<test_support::window_dump> dump =
        test_support::take_screenshot(*display, &screenshot_error);
    ASSERT_TRUE(dump) << screenshot_error;
    const test_support::window_dump& shot = *dump;
    int x0 = -1, y0 = -1;
    for (std::uint32_t y = 0; y < shot.height() && x0 < 0; ++y)
        for (std::uint32_t x = 0; x < shot.width(); ++x)
            if (shot.rgb(int(x), int(y)) == 0xC0E0F0u) {
                x0 = int(x), y0 = int(y);
                break;
            }
    ASSERT_GE(x0, 0) << "the window's background is nowhere on the screen";
    const auto at = [&](int x, int y) { return shot.rgb(x0 + x, y0 + y); };
    // The gradient: red at its top, blue at its bottom.
    EXPECT_GT(at(60, 10) >> 16, 0xE0u);
    EXPECT_LT(at(60, 10) & 0xFF, 0x20u);
    EXPECT_GT(at(60, 29) & 0xFF, 0xE0u);
    EXPECT_LT(at(60, 29) >> 16, 0x20u);
    // The border, exactly, and the white inside it.
    EXPECT_EQ(at(60, 40), 0x008000u);
    EXPECT_EQ(at(10, 60), 0x008000u);
    EXPECT_EQ(at(60, 60), 0xFFFFFFu);
    // The text: dark pixels right of the box, background elsewhere.
    int dark = 0;
    for (int y = 10; y < 35; ++y)
        for (int x = 120; x < 210; ++x)
            dark += at(x, y) < 0x404040u;
    EXPECT_GT(dark, 30);
    EXPECT_EQ(at(215, 90), 0xC0E0F0u);
}

} // namespace
