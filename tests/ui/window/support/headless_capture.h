// A control tree painted by a window of the headless platform with the raster renderer, for pixel
// tests that hold a real window's screenshot against what the same tree paints headless.
#pragma once

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "support/loop_pump.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_support.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace test_support {

struct headless_scene_hooks {
    // Builds the scene once the platform is up and answers its root control.
    std::function<control*()> open;
    // When given, runs after the first present; the pixels are those of the next present.
    std::function<void()> change;
    // Drops the scene before the platform shuts down.
    std::function<void()> close;
};

// The window's pixels as 0xRRGGBB words, row by row; empty when the platform did not start or
// nothing was presented.
inline std::vector<uint32_t> headless_window_pixels(int width, int height,
                                                    const headless_scene_hooks& hooks) {
    environment_guard platform({"CORVANE_PLATFORM"});
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    std::vector<uint32_t> out;
    if (!px_init("Corvane", "com.corvane"))
        return out;
    install_raster_renderer();
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        window* w = factory.create_window(nullptr, width, height, "headless scene", 0, hooks.open());
        if (w) {
            w->set_handler(&owner);
            w->show();
            px_window_t* native = w->native_window();
            bool presented = pump_until([&] { return px_headless_present_count(native) > 0; });
            if (presented && hooks.change) {
                const int presents = px_headless_present_count(native);
                hooks.change();
                presented = pump_until([&] { return px_headless_present_count(native) > presents; });
            }
            if (presented) {
                int pixels_width = 0, pixels_height = 0;
                for (uint32_t p : px_headless_pixels(native, &pixels_width, &pixels_height))
                    out.push_back(p & 0xFFFFFF);
            }
            w->close();
            pump_until([&] { return owner.destroyed > 0; });
        }
        hooks.close();
    }
    px_shutdown();
    px_set_paint_hooks(px_paint_hooks{});
    return out;
}

// Pixels with a channel more than tolerance levels apart; pixels one side lacks count too.
inline int differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) > tolerance) {
                ++count;
                break;
            }
    return count + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

} // namespace test_support
