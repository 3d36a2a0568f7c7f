// Painting a window: the dirty area is filled with the window's background, painted through the
// render context the render library supplies, and copied to the window.
#include "platform/window/window_paint.h"

#include <algorithm>
#include <vector>

#include "platform/gl/gl_window.h"
#include "platform/pixel_access.h"
#include "platform/px_paint_hooks.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

px_paint_hooks paint_hooks;

// One back buffer serves every raster window; it is freed after 2 s without painting.
struct raster_back_buffer {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // Paints since the buffer was last released. 0 also means that the next acquire must start the
    // release timer.
    uint32_t uses = 0;
};

raster_back_buffer back_buffer;

constexpr int back_buffer_release_ms = 2000;

// An unchanged count means nobody painted during the interval. Armed at 1 and finding 40, it waits
// again with 40, and frees the buffer if the count is still 40 then. The memory therefore goes
// roughly 2 to 4 s after the last paint.
void check_back_buffer_release(uint32_t uses_when_armed) {
    if (back_buffer.uses == uses_when_armed) {
        release_back_buffer();
        return;
    }
    const uint32_t uses = back_buffer.uses;
    px_set_timeout([uses] { check_back_buffer_release(uses); }, back_buffer_release_ms);
}

raster_back_buffer& acquire_back_buffer(int width, int height) {
    // At an unchanged size the old pixels stay, perhaps another window's. That works because
    // px_paint_window fills each area it presents.
    if (back_buffer.width != width || back_buffer.height != height) {
        back_buffer.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        back_buffer.width = width;
        back_buffer.height = height;
    }
    // Only the first use after a release starts a timer; check_back_buffer_release then keeps
    // itself going, so paints do not pile up timers.
    if (back_buffer.uses++ == 0) {
        const uint32_t uses = back_buffer.uses;
        px_set_timeout([uses] { check_back_buffer_release(uses); }, back_buffer_release_ms);
    }
    return back_buffer;
}

// Right and bottom edges are exclusive. Nothing is checked against the buffer here, so the caller
// must pass areas already clipped to it.
void fill(raster_back_buffer& buffer, const pixel_rect& area, uint32_t pixel) {
    for (int y = area.y0; y < area.y1; ++y) {
        uint32_t* row = buffer.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(buffer.width);
        std::fill(row + area.x0, row + area.x1, pixel);
    }
}

} // namespace

void px_set_paint_hooks(const px_paint_hooks& hooks) {
    paint_hooks = hooks;
}

const px_paint_hooks& px_get_paint_hooks() {
    return paint_hooks;
}

bool raster_back_buffer_held() {
    return !back_buffer.pixels.empty();
}

void release_back_buffer() {
    back_buffer.pixels.clear();
    // clear alone keeps the capacity, so this is the step that asks for the memory back.
    back_buffer.pixels.shrink_to_fit();
    back_buffer.width = 0;
    back_buffer.height = 0;
    back_buffer.uses = 0;
}

// The window must be alive on entry, as it is read before the first check. Layout, deferred calls
// and painting run outside code that may destroy it, hence the checks after them.
void px_paint_window(px_window_t* window) {
    if (!window->painted_once) {
        window->painted_once = true;
        px_state.backend->first_paint_done(window);
    }
    if (paint_hooks.frame_started)
        paint_hooks.frame_started();
    if (window->handler)
        window->handler->layout();
    // Size and damage are read after this, so changes made by layout or a deferred call are part
    // of this paint.
    px_run_deferred_calls();
    if (!px_window_alive(window))
        return;
    const double scale = px_client_scale(window);
    const int width = window->client_width;
    const int height = window->client_height;
    // Damage added while painting is painted by the next paint.
    std::vector<pixel_rect> areas = std::move(window->damage);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    window->damage.clear();
    // A transparent window is repainted whole, even when no damage was recorded.
    if (window->transparent)
        areas = {{0, 0, width, height}};
    // Clips to the client area: in a window 800 wide, x from -10 to 850 becomes 0 to 800. The fill
    // below relies on this.
    std::erase_if(areas, [&](pixel_rect& area) {
        area = {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, width),
                std::min(area.y1, height)};
        return area.empty();
    });
    if (areas.empty())
        return;
    pixel_rect bounds = areas.front();
    std::vector<rect> dirty;
    for (const pixel_rect& area : areas) {
        bounds = unite_pixel_rects(bounds, area);
        dirty.push_back({area.x0 / scale, area.y0 / scale, area.x1 / scale, area.y1 / scale});
    }
    const rect bounds_dip{bounds.x0 / scale, bounds.y0 / scale, bounds.x1 / scale, bounds.y1 / scale};

    // A GL window leaves here without touching the shared raster buffer.
    if (window->gl) {
        gl_paint_window(window, areas, bounds_dip, dirty, scale);
        if (paint_hooks.frame_finished)
            paint_hooks.frame_finished();
        px_start_frame_pacing();
        return;
    }
    raster_back_buffer& buffer = acquire_back_buffer(width, height);
    // The background goes in even with no handler or context, so the window never shows what the
    // buffer held before.
    const uint32_t background = premultiplied_pixel(window->background).value;
    for (const pixel_rect& area : areas)
        fill(buffer, area, background);
    if (paint_hooks.create_raster_context && window->handler) {
        // The last width is the row length in pixels, as rows have no padding. The context gets
        // its bounds in pixels, the handler in DIP.
        const px_raster_target target{buffer.pixels.data(), width, height, width};
        const rect bounds_pixels{double(bounds.x0), double(bounds.y0), double(bounds.x1), double(bounds.y1)};
        if (px_render_context_ptr context =
                paint_hooks.create_raster_context(target, bounds_pixels, scale, 0))
            window->handler->paint(context.get(), bounds_dip, dirty.data(), static_cast<int>(dirty.size()));
    }
    // If painting destroyed the window, presenting, frame_finished and frame pacing are all
    // skipped.
    if (!px_window_alive(window))
        return;
    px_state.backend->present(window, buffer.pixels.data(), width, height, width, areas);
    if (paint_hooks.frame_finished)
        paint_hooks.frame_finished();
    px_start_frame_pacing();
}
