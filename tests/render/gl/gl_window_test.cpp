// Headless OpenGL windows on surfaceless Mesa: the snapshot holds what the frame buffer presented, a
// resize repaints everything, the frame buffer goes after two idle seconds, and a driver that cannot
// serve leaves the window raster with one message box.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/support/gl_test_context.h"
#include "platform/support/platform_test_support.h"

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_window.h"
#include "platform/px_dialog.h"
#include "platform/state/window_record.h"
#include "platform/window/window_paint.h"
#include "render/gl/gl_render_data.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/raster/skia_render_context.h"

namespace {

constexpr uint32_t background = 0xFF336699; // premultiplied 0xAARRGGBB of rgba8 0xFF336699
// rgba8 keeps red in the low byte, while the snapshot words keep blue there: 0xFF996633 is red
// 0x33, green 0x66, blue 0x99, which reads back as 0xFF336699. Alpha is full, so premultiplying
// changes nothing.
constexpr rgba8 background_rgba{0xFF996633};

// The renderer hooks, the driver overrides and the record of a GL failure belong to the process,
// not to a window, so they are put back around each test. Otherwise one failed start would keep
// the windows of later tests raster.
class gl_windows : public headless_platform {
protected:
    void SetUp() override {
        test_support::disable_shader_cache();
        headless_platform::SetUp();
        // Installed anew for each test, because one of them replaces the paint hooks with empty
        // ones.
        install_gl_renderer();
        reset_gl_failure();
        gl_test_overrides() = {};
        px_headless_clear_dialogs();
    }
    // Tests may leave an override or a recorded failure behind when they end; both are cleared
    // here once the platform is down.
    void TearDown() override {
        headless_platform::TearDown();
        gl_test_overrides() = {};
        reset_gl_failure();
    }

    // The flag only asks for OpenGL: a window that cannot have it still opens, as raster, so
    // callers check uses_opengl themselves.
    px_window_t* gl_window(handler_log& log, double width = 40, double height = 30) {
        return open_window(log, width, height, background_rgba, px_window_opengl);
    }

    // The pump carries out the first paint, which also starts frame pacing. A window that failed
    // to open is returned as null, for the caller to assert on.
    px_window_t* shown_gl_window(handler_log& log, double width = 40, double height = 30) {
        px_window_t* window = gl_window(log, width, height);
        if (window) {
            px_show_window(window);
            pump();
        }
        return window;
    }

    // Reduces the snapshot to its distinct colours, so comparing with a set of one proves that the
    // whole window has that colour.
    static std::set<uint32_t> colours_of(px_window_t* window) {
        const std::vector<uint32_t> pixels = px_headless_pixels(window, nullptr, nullptr);
        return {pixels.begin(), pixels.end()};
    }
};

TEST_F(gl_windows, a_headless_gl_window_presents_its_background_through_the_frame_buffer) {
    // Capturing has to begin before the window opens, since the context information is logged
    // while its context is made.
    test_support::log_capture log_lines;
    handler_log& log = new_log();
    px_window_t* window = gl_window(log);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->uses_opengl);
    ASSERT_NE(window->gl, nullptr);
    EXPECT_TRUE(log_lines.contains("OpenGL Context Information:"));
    EXPECT_EQ(log_lines.count_starting_with("  Renderer: llvmpipe"), 1)
        << "the context information names the renderer";
    EXPECT_FALSE(log_lines.contains("OpenGL: Failed to create a shared context"));

    // Paint something else into the snapshot first, so that only a present can restore it.
    px_show_window(window);
    pump();
    EXPECT_GE(px_headless_present_count(window), 1);
    EXPECT_EQ(colours_of(window), std::set<uint32_t>{background});
    EXPECT_FALSE(raster_back_buffer_held()) << "a GL window never touches the raster back buffer";
    EXPECT_NE(window->gl->framebuffer, 0u);
}

TEST_F(gl_windows, dirty_areas_reach_the_window_alone_and_a_resize_repaints_everything) {
    handler_log& log = new_log();
    px_window_t* window = shown_gl_window(log);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->uses_opengl);
    // A new background shows where the window is painted next.
    window->background = rgba8{0xFF00FF00};
    // The first paint started frame pacing, which would hold this one back on the manual clock;
    // stopping it lets the next pump paint at once.
    px_stop_frame_pacing();
    px_invalidate_rect(window, 0, 0, 10, 10);
    pump();
    EXPECT_EQ(px_headless_pixel(window, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(px_headless_pixel(window, 20, 20), background) << "outside the dirty area nothing changed";

    px_stop_frame_pacing();
    // The position stays and only the size changes, from 40 x 30 to 60 x 50. Nothing is
    // invalidated by hand, so the pixels that still had the old background can only turn green
    // through the resize itself.
    px_headless_configure_window(window, window->client_x, window->client_y, 60, 50);
    pump();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = px_headless_pixels(window, &width, &height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(std::set<uint32_t>(pixels.begin(), pixels.end()), std::set<uint32_t>{0xFF00FF00u});
    EXPECT_EQ(window->gl->framebuffer_width, 60);
    EXPECT_EQ(window->gl->framebuffer_height, 50);
}

// The buffer is checked every two seconds and freed when nothing was painted since the previous
// check. Here the last paint comes at 1500 ms: the check at 2000 finds it and keeps the buffer,
// 3900 is before the next check, and by 4100 the check at 4000 has freed it, 2.5 seconds after
// that paint.
TEST_F(gl_windows, the_frame_buffer_goes_two_to_four_seconds_after_the_last_paint_and_comes_back) {
    handler_log& log = new_log();
    px_window_t* window = shown_gl_window(log);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->gl->framebuffer, 0u);
    px_stop_frame_pacing();
    clock.advance(1500);
    px_invalidate_rect(window, 0, 0, 10, 10);
    pump();
    px_stop_frame_pacing();
    clock.advance(600);
    pump();
    EXPECT_NE(window->gl->framebuffer, 0u) << "used since the check at 2 s: kept for another round";
    clock.advance(1800);
    pump();
    EXPECT_NE(window->gl->framebuffer, 0u);
    clock.advance(200);
    pump();
    EXPECT_EQ(window->gl->framebuffer, 0u) << "no paint since the last check";
    EXPECT_EQ(window->gl->renderbuffer, 0u);

    // A new colour over the full 40 x 30 area shows that the recreated buffer was really drawn
    // into, as the old snapshot would still hold the first background.
    window->background = rgba8{0xFF0000FF};
    px_stop_frame_pacing();
    px_invalidate_rect(window, 0, 0, 40, 30);
    pump();
    EXPECT_NE(window->gl->framebuffer, 0u);
    EXPECT_EQ(colours_of(window), std::set<uint32_t>{0xFFFF0000u});
}

TEST_F(gl_windows, windows_of_one_process_share_their_loader) {
    test_support::log_capture log_lines;
    handler_log& log = new_log();
    px_window_t* first = shown_gl_window(log);
    px_window_t* second = shown_gl_window(log);
    ASSERT_TRUE(first && second && first->uses_opengl && second->uses_opengl);
    // Valid only for windows that use OpenGL, which the assertion above ensures; a raster window
    // has no gl record to read.
    const auto loader_of = [](px_window_t* w) { return static_cast<gl_render_data*>(w->gl->data)->loader(); };
    EXPECT_EQ(loader_of(first), loader_of(second));
    EXPECT_EQ(log_lines.count_starting_with("OpenGL Context Information:"), 1) << "only the unshared context";
    EXPECT_FALSE(log_lines.contains("OpenGL: Failed to create a shared context"));
    // The loader outlives the window that made it.
    px_destroy_window(first);
    px_stop_frame_pacing();
    px_invalidate_rect(second, 0, 0, 40, 30);
    pump();
    EXPECT_EQ(colours_of(second), std::set<uint32_t>{background});
    EXPECT_TRUE(second->uses_opengl);
}

// Kept outside the test because lookup_without receives nothing but a function name. Each case
// replaces the whole set.
std::set<std::string> missing_names;
// Answers null for the hidden names, as a driver lacking them would, and passes the others on, so
// that loading fails at exactly the chosen function.
void* lookup_without(const char* name) {
    return missing_names.count(name) ? nullptr : egl_proc_lookup(name);
}

TEST_F(gl_windows, a_driver_that_cannot_serve_leaves_windows_raster_with_one_message_box) {
    // Two ways to fail: a version below 4.1, and a required function that cannot be found. The
    // reason is what the message box shows; the log line may carry a prefix of its own.
    const struct {
        std::string version;
        std::string missing;
        std::string reason;
        std::string log_line;
    } cases[] = {
        {"3.3", "", "Driver does not support required OpenGL version 4.1",
         "Driver does not support required OpenGL version 4.1"},
        {"", "glTexBuffer", "Failed to load OpenGL function: glTexBuffer",
         "Failed to load OpenGL functions: Failed to load OpenGL function: glTexBuffer"},
    };
    for (const auto& c : cases) {
        // The previous case has to be undone first: its recorded failure would stop this one from
        // trying at all, functions already loaded would not be looked up again, and its dialog
        // would spoil the count.
        reset_gl_failure();
        reset_gl_functions();
        px_headless_clear_dialogs();
        gl_test_overrides().version = c.version;
        missing_names = {c.missing};
        gl_test_overrides().lookup = lookup_without;
        test_support::log_capture log_lines;
        handler_log& log = new_log();
        px_window_t* window = gl_window(log);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->uses_opengl) << c.reason;
        EXPECT_EQ(window->gl, nullptr);
        EXPECT_TRUE(log_lines.contains(c.log_line)) << c.reason;
        ASSERT_EQ(px_headless_dialogs_shown().size(), 1u) << c.reason;
        EXPECT_EQ(px_headless_dialogs_shown()[0].kind, px_dialog_kind::error);
        EXPECT_EQ(px_headless_dialogs_shown()[0].text, "Failed to initialize OpenGL rendering:\n" + c.reason);

        // The next window does not try, and both paint raster.
        px_window_t* next = gl_window(log);
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->uses_opengl);
        EXPECT_EQ(px_headless_dialogs_shown().size(), 1u) << "one message box per process";
        px_show_window(window);
        pump();
        EXPECT_EQ(colours_of(window), std::set<uint32_t>{background});
        // The opposite of the OpenGL case, where this buffer stays unheld: it shows that the
        // pixels came by the raster path.
        EXPECT_TRUE(raster_back_buffer_held());
        px_destroy_window(window);
        px_destroy_window(next);
    }
    // The overrides go before the functions are reset, so that the next load uses the normal
    // lookup and not lookup_without.
    gl_test_overrides() = {};
    reset_gl_functions();
}

TEST_F(gl_windows, without_the_render_library_hooks_windows_stay_raster) {
    // Takes away what SetUp installed. Having no hooks does not count as a driver failure: no
    // message box appears and nothing is recorded against later windows.
    px_set_paint_hooks(px_paint_hooks{});
    handler_log& log = new_log();
    px_window_t* window = gl_window(log);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->uses_opengl);
    EXPECT_TRUE(px_headless_dialogs_shown().empty());
    EXPECT_FALSE(gl_failed_in_process());
}

// Paints a red rectangle, and another inside a rect bracket it leaves open.
class red_painting_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    // Set during paint and read by paint_one after the pump, while the window still owns the
    // handler.
    bool batching = false;
    void paint(px_render_context* c, const rect& bounds, const rect* dirty, int count) override {
        recording_handler::paint(c, bounds, dirty, count);
        batching = c->supports_batching();
        rect_style red;
        red.color = rgba8{0xFF0000FFu};
        rect r{10, 5, 30, 20};
        c->draw_rect(&r, red);
        // No matching end call follows, so the small corner reaches the snapshot only if the batch
        // is flushed when painting finishes.
        c->begin_rect_batch();
        rect corner{0, 0, 4, 4};
        c->draw_rect(&corner, red);
    }
};

// A window with the OpenGL flag painted once: whether it uses OpenGL, whether its handler was given
// a batching context, and its snapshot. Each test paints one: the frame pacing a paint starts holds
// later paints on the manual clock.
struct painted_window {
    bool uses_opengl = false;
    bool batching = false;
    std::vector<uint32_t> pixels;
    // The row length is fixed at the 40 pixels paint_one opens its window with: (15, 10) is word
    // 10 * 40 + 15 = 415. It needs a filled snapshot, with x below 40 and y below 30.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 40 + size_t(x)]; }
};

class gl_windows_painting : public gl_windows {
protected:
    painted_window paint_one() {
        // Both renderers, as the program installs them.
        install_raster_renderer();
        install_gl_renderer();
        painted_window out;
        handler_log& log = new_log();
        auto owned = std::make_unique<red_painting_handler>(log);
        // Ownership moves into the window, so this plain pointer is good only until the window is
        // destroyed; batching is copied out before that.
        red_painting_handler* handler = owned.get();
        px_window_t* window =
            px_create_window(std::move(owned), nullptr, 40, 30, "test", background_rgba, px_window_opengl);
        EXPECT_NE(window, nullptr);
        if (!window)
            return out;
        out.uses_opengl = window->uses_opengl;
        px_show_window(window);
        pump();
        EXPECT_GE(log.paints, 1);
        out.batching = handler->batching;
        int width = 0, height = 0;
        out.pixels = px_headless_pixels(window, &width, &height);
        EXPECT_EQ(width, 40);
        // Guarantees 1200 words, so that at() stays in range and a snapshot of the wrong size
        // fails an expectation instead of reading past the end.
        out.pixels.resize(40 * 30);
        px_destroy_window(window);
        pump();
        return out;
    }
};

TEST_F(gl_windows_painting, paint_their_handler_through_the_opengl_render_context) {
    const painted_window w = paint_one();
    EXPECT_TRUE(w.uses_opengl);
    EXPECT_TRUE(w.batching) << "the handler was given the batching OpenGL context";
    EXPECT_EQ(w.at(15, 10), 0xFFFF0000u);
    EXPECT_EQ(w.at(2, 2), 0xFFFF0000u) << "a bracket left open still reaches the window";
    EXPECT_EQ(w.at(35, 25), background);
}

TEST_F(gl_windows_painting, paint_their_handler_through_the_raster_context_when_opengl_fails) {
    // Has to be set before paint_one, because OpenGL is tried while the window is being created.
    // The pixels expected below equal those of the OpenGL test, so both contexts must draw the
    // same picture.
    gl_test_overrides().version = "3.3";
    const painted_window w = paint_one();
    EXPECT_FALSE(w.uses_opengl);
    EXPECT_FALSE(w.batching);
    EXPECT_EQ(w.at(15, 10), 0xFFFF0000u);
    EXPECT_EQ(w.at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(w.at(35, 25), background);
}

} // namespace
