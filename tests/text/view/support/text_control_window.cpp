// The text control scene painted by a headless window.
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "support/loop_pump.h"
#include "text/view/support/text_control_scene.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <cstdlib>

namespace test_support {

namespace {

// Closes when asked and counts the windows that went.
class painted_root_owner : public window_handler {
public:
    void close_request(std::function<void(bool)> reply) override { reply(true); }
    void window_destroyed(window&) override { ++destroyed; }
    int destroyed = 0;
};

} // namespace

std::vector<uint32_t> headless_text_control_scene() {
    environment_guard platform({"CORVANE_PLATFORM"});
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    std::vector<uint32_t> rgb;
    if (!px_init("Corvane", "com.corvane"))
        return rgb;
    install_raster_renderer();
    {
        painted_root_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        text_control_scene scene;
        window* w = factory.create_window(nullptr, text_control_scene::width, text_control_scene::height,
                                          "text controls", 0, scene.root.get());
        if (w) {
            w->set_handler(&owner);
            w->show();
            px_window_t* native = w->native_window();
            if (pump_until([&] { return px_headless_present_count(native) > 0; })) {
                int width = 0, height = 0;
                for (uint32_t p : px_headless_pixels(native, &width, &height))
                    rgb.push_back(p & 0xFFFFFF);
            }
            w->close();
            pump_until([&] { return owner.destroyed > 0; });
        }
    }
    px_shutdown();
    px_set_paint_hooks(px_paint_hooks{});
    return rgb;
}

} // namespace test_support
