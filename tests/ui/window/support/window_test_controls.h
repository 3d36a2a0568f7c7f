// The small controls and owner the window tests put on a real screen: an owner that lets the
// window close and counts its end, and roots that count their paints (the window is on the screen
// once its root drew), bare or filling their bounds with one colour.
#pragma once

#include "render/px_render_context.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

#include <functional>

namespace test_support {

struct closing_owner : window_handler {
    void close_request(std::function<void(bool)> reply) override { reply(true); }
    void window_destroyed(window&) override { ++destroyed; }
    int destroyed = 0;
};

struct painted_root : control {
    int draws = 0;
    void draw(px_render_context&, rect) override { ++draws; }
};

// A root filled with one colour (0xAARRGGBB).
struct painted_backdrop final : control {
    explicit painted_backdrop(uint32_t argb) : color(argb) {}
    uint32_t color;
    int draws = 0;
    void draw(px_render_context& context, rect) override {
        ++draws;
        rect r = local_rect();
        context.draw_rect(&r, rect_style{rgba8{color}});
    }
};

} // namespace test_support
