// An OpenGL window on an Xvfb server: EGL on X11 gives it a context, it maps, clears to its
// background through the frame buffer and presents; a screenshot finds it on the screen.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/support/gl_test_context.h"
#include "platform/support/xvfb_session.h"

#include "platform/state/window_record.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/support/texture_files.h"

namespace {

TEST(xvfb_gl_window, a_gl_window_maps_clears_to_its_background_and_presents) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(test_support::on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::disable_shader_cache();
    // The surfaceless display keeps the driver loaded past the X11 display's end (see egl_session).
    test_support::gl_test_context keep_driver;
    test_support::log_capture log_lines;
    handler_log log;
    test_support::xvfb_session session;
    ASSERT_TRUE(session.start());
    install_gl_renderer();
    reset_gl_failure();

    // rgba8 bytes 30 A0 50, then C0 50 20: the screenshot finds the window by its colour.
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 160, 90,
                                           "gl window", rgba8{0xFF50A030u}, px_window_opengl);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->uses_opengl) << "EGL on X11 should serve Xvfb through llvmpipe";
    EXPECT_TRUE(log_lines.contains("OpenGL Context Information:"));
    px_show_window(window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!window->painted_once || !window->gl->framebuffer) && std::chrono::steady_clock::now() < deadline)
        px_pump_message_loop(50);
    ASSERT_NE(window->gl->framebuffer, 0u) << "painted through its frame buffer";
    // The X server filled the window with the first colour itself; only a GL present shows another.
    window->background = rgba8{0xFF2050C0u};
    px_invalidate_rect(window, 0, 0, 160, 90);
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(50);

    std::string error;
    const std::optional<test_support::window_dump> shot =
        test_support::take_screenshot(session.display_name, &error);
    ASSERT_TRUE(shot) << error;
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        std::ofstream(std::string(folder) + "/xvfb_gl_window.png", std::ios::binary)
            << test_support::png_of(shot->width(), shot->height(), [&](unsigned x, unsigned y) {
                   return 0xFF000000u | shot->rgb(int(x), int(y));
               });
    }
    int found = 0;
    for (uint32_t y = 0; y < shot->height(); ++y)
        for (uint32_t x = 0; x < shot->width(); ++x)
            found += shot->rgb(int(x), int(y)) == 0xC05020u;
    EXPECT_EQ(found, 160 * 90) << "the whole client area shows the background";
    px_destroy_window(window);
    px_pump_message_loop(0);
}

} // namespace
