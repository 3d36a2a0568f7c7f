// Window painting through the raster context on the headless backend: the window shows what the
// handler painted.
#include "platform/support/platform_test_support.h"

#include "render/px_render_context.h"
#include "render/raster/skia_render_context.h"
#include "render/support/solid_style.h"

namespace {

using test_support::solid;

// Paints two known rectangles and reads single pixels back from the headless window. For each
// scale the test hands a painting_handler to a new window, shows it and pumps; paint first passes
// the call to recording_handler, then draws in window units. The test multiplies those units by
// the scale to find the pixels to look at.
class painting_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    void paint(px_render_context* context, const rect& bounds, const rect* dirty, int count) override {
        recording_handler::paint(context, bounds, dirty, count);
        rect r{2, 2, 12, 6};
        context->draw_rect(&r, solid(rgba8{0xFF0000FFu}));
        rect translucent{0, 8, 20, 10};
        context->draw_rect(&translucent, solid(rgba8{0x80000000u}));
    }
};

class raster_window_paint : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        install_raster_renderer();
    }
};

TEST_F(raster_window_paint, the_window_shows_what_its_handler_painted) {
    for (double scale : {1.0, 2.0}) {
        px_headless_config config;
        config.system_scale = scale;
        config.monitors[0].scale = scale;
        start(config);
        install_raster_renderer();
        handler_log& log = new_log();
        auto owned = std::make_unique<painting_handler>(log);
        painting_handler* handler = owned.get();
        px_window_t* window =
            px_create_window(std::move(owned), nullptr, 20, 12, "paint", rgba8{0xFFFFFFFFu}, 0);
        ASSERT_NE(window, nullptr);
        px_show_window(window);
        pump();
        // The log is fetched anew in each pass, so the expected count is 1 at both scales.
        ASSERT_EQ(log.paints, 1) << scale;
        const int s = int(scale);
        EXPECT_EQ(px_headless_pixel(window, 2 * s, 2 * s), 0xFFFF0000u) << scale;
        // The rectangle's end at (12, 6) is exclusive: at scale 2, pixel (23, 11) is its last red
        // one and column 24 is white again.
        EXPECT_EQ(px_headless_pixel(window, 12 * s - 1, 6 * s - 1), 0xFFFF0000u) << scale;
        EXPECT_EQ(px_headless_pixel(window, 12 * s, 2 * s), 0xFFFFFFFFu) << scale;
        EXPECT_EQ(px_headless_pixel(window, 1, 1), 0xFFFFFFFFu) << scale;
        // Half-transparent black over the white background.
        EXPECT_EQ(px_headless_pixel(window, 5 * s, 9 * s), 0xFF7F7F7Fu) << scale;
    }
}

} // namespace
