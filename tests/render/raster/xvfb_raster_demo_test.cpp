// A demo window on an Xvfb server the test starts: text, a border and a gradient painted by the raster
// context reach the screen; a screenshot taken with xwd is checked at a few points.
#include "platform/support/platform_test_support.h"

#include "platform/font/font_lookup.h"
#include "platform/gl/gl_window.h"
#include "platform/state/window_record.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/gl/gl_scene.h"
#include "render/raster/skia_render_context.h"
#include "render/support/texture_files.h"
#include "support/run_command.h"
#include "support/xvfb.h"

#include <csignal>
#include <fstream>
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

// The demo window (220 x 100) on an Xvfb server of its own, made with the flags, painted, and cut
// out of a screenshot; empty with the failure added when something on the way fails.
std::optional<test_support::image> demo_screenshot(uint32_t flags) {
    // The surfaceless display keeps the driver loaded past the X11 display's end (see egl_session).
    std::optional<test_support::gl_test_context> keep_driver;
    if (flags & px_window_opengl)
        keep_driver.emplace();
    xvfb_server server;
    const std::optional<std::string> display = server.start("640x480x24");
    if (!display) {
        ADD_FAILURE() << "Xvfb did not start";
        return std::nullopt;
    }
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
    if (!px_init("Corvane", "com.corvane") || std::string(px_backend_name()) != "x11") {
        ADD_FAILURE() << "no X11 platform";
        return std::nullopt;
    }
    install_raster_renderer();
    if (flags & px_window_opengl) {
        install_gl_renderer();
        reset_gl_failure();
    }

    // Background rgba8 bytes C0 E0 F0: the screenshot finds the window by it.
    px_window_t* window = px_create_window(std::make_unique<demo_handler>(log), nullptr, 220, 100, "demo",
                                           rgba8{0xFFF0E0C0u}, flags);
    if (!window || bool(window->uses_opengl) != bool(flags & px_window_opengl)) {
        ADD_FAILURE() << "the window was not made as asked";
        return std::nullopt;
    }
    px_show_window(window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.paints == 0 && std::chrono::steady_clock::now() < deadline)
        px_pump_message_loop(50);
    if (log.paints == 0) {
        ADD_FAILURE() << "the window was not painted";
        return std::nullopt;
    }
    px_pump_message_loop(0);

    std::string screenshot_error;
    const std::optional<test_support::window_dump> dump =
        test_support::take_screenshot(*display, &screenshot_error);
    if (!dump) {
        ADD_FAILURE() << screenshot_error;
        return std::nullopt;
    }
    const test_support::window_dump& shot = *dump;
    int x0 = -1, y0 = -1;
    for (std::uint32_t y = 0; y < shot.height() && x0 < 0; ++y)
        for (std::uint32_t x = 0; x < shot.width(); ++x)
            if (shot.rgb(int(x), int(y)) == 0xC0E0F0u) {
                x0 = int(x), y0 = int(y);
                break;
            }
    if (x0 < 0 || x0 + 220 > int(shot.width()) || y0 + 100 > int(shot.height())) {
        ADD_FAILURE() << "the window's background is nowhere on the screen";
        return std::nullopt;
    }
    test_support::image out{220, 100, std::vector<std::uint32_t>(220 * 100)};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 220; ++x)
            out.pixels[std::size_t(y) * 220 + x] = 0xFF000000u | shot.rgb(x0 + x, y0 + y);
    return out;
}

TEST(xvfb_raster_demo, text_border_and_gradient_reach_the_screen) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    const std::optional<test_support::image> shot = demo_screenshot(0);
    ASSERT_TRUE(shot);
    const auto at = [&](int x, int y) { return shot->at(x, y) & 0xFFFFFFu; };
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

// The same window asking for OpenGL paints through it and looks the same, within the tolerance the
// renderers are compared with.
TEST(xvfb_raster_demo, the_opengl_window_looks_as_the_raster_one) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    const std::optional<test_support::image> raster = demo_screenshot(0);
    const std::optional<test_support::image> on_gl = demo_screenshot(px_window_opengl);
    ASSERT_TRUE(raster && on_gl);
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        for (const auto& [name, shot] :
             {std::pair{"/xvfb_demo_raster.png", &*raster}, {"/xvfb_demo_gl.png", &*on_gl}})
            std::ofstream(std::string(folder) + name, std::ios::binary) << test_support::png_of(
                220, 100, [&](unsigned x, unsigned y) { return shot->at(int(x), int(y)); });
    }
    const test_support::image_difference d = test_support::compare_images(*on_gl, *raster);
    EXPECT_TRUE(d.within({})) << d.describe();
}

} // namespace
