// Window placement: moving and sizing by the client area, full screen, the maximised state, monitors,
// titles and the placement text. The window system keeps no restored rectangle of its own here, so
// the record follows the window's geometry while it is neither maximised nor full screen.
#include "platform/window/window_placement.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/font/font_rendering_params.h"
#include "platform/px_event.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/window/placement_text.h"

namespace {

pixel_rect client_rect(const px_window_t* window) {
    return {window->client_x, window->client_y, window->client_x + window->client_width,
            window->client_y + window->client_height};
}

pixel_rect restored_rect(const px_window_t* window) {
    return window->has_restored ? window->restored : client_rect(window);
}

bool maximized(px_window_t* window) {
    return px_state.backend->is_maximized(window);
}

// How far apart two rectangles are (0 when they touch or overlap), squared.
int64_t squared_gap(pixel_rect a, pixel_rect b) {
    const int64_t dx = std::max({0, b.x0 - a.x1, a.x0 - b.x1});
    const int64_t dy = std::max({0, b.y0 - a.y1, a.y0 - b.y1});
    return dx * dx + dy * dy;
}

// The monitor holding the rectangle's centre, else the nearest one; none without monitors.
const backend_monitor* nearest_monitor(const std::vector<backend_monitor>& monitors, pixel_rect r) {
    const pixel_rect centre{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, (r.x0 + r.x1) / 2 + 1,
                            (r.y0 + r.y1) / 2 + 1};
    const backend_monitor* best = nullptr;
    int64_t best_gap = INT64_MAX;
    for (const backend_monitor& monitor : monitors) {
        const int64_t gap = squared_gap(centre, monitor.bounds);
        if (gap < best_gap) {
            best = &monitor;
            best_gap = gap;
        }
    }
    return best;
}

// What a window adds around its client area: the window manager's frame, and its menu bar above.
frame_extents around_the_client(const px_window_t* window) {
    frame_extents around = px_state.backend->extents();
    if (window)
        around.top += window->menu_bar_height;
    return around;
}

// No window is larger than the monitors together: a client area whose whole window (the client
// area with what is around it) passes their bounding box on a side (a session saved on a larger
// set-up, or a damaged one) is cut so that the whole window fills that side. Every pixel of a
// window costs memory in its surfaces.
pixel_rect within_the_screens(pixel_rect r, const std::vector<backend_monitor>& monitors,
                              const frame_extents& around) {
    if (monitors.empty())
        return r;
    pixel_rect screens = monitors.front().bounds;
    for (const backend_monitor& monitor : monitors)
        screens = unite_pixel_rects(screens, monitor.bounds);
    if (int64_t(r.width()) + around.left + around.right > screens.width()) {
        r.x0 = screens.x0 + around.left;
        r.x1 = std::max(r.x0, screens.x1 - around.right);
    }
    if (int64_t(r.height()) + around.top + around.bottom > screens.height()) {
        r.y0 = screens.y0 + around.top;
        r.y1 = std::max(r.y0, screens.y1 - around.bottom);
    }
    return r;
}

// A rectangle that shows on no monitor moves, keeping its size, into the work area of the nearest
// one, so a session saved with another monitor set-up never opens its windows out of reach.
pixel_rect onto_nearest_work_area(pixel_rect r, const std::vector<backend_monitor>& monitors,
                                  const frame_extents& around) {
    r = within_the_screens(r, monitors, around);
    for (const backend_monitor& monitor : monitors) {
        if (!intersect_pixel_rects(r, monitor.bounds).empty())
            return r;
    }
    const backend_monitor* nearest = nearest_monitor(monitors, r);
    if (!nearest)
        return r;
    const pixel_rect& work = nearest->work_area;
    const auto place = [](int low, int high, int start, int length) {
        return length >= high - low ? low : std::clamp(start, low, high - length);
    };
    const int x = place(work.x0, work.x1, r.x0, r.width());
    const int y = place(work.y0, work.y1, r.y0, r.height());
    return {x, y, x + r.width(), y + r.height()};
}

unsigned show_command_of(px_window_t* window) {
    if (window->full_screen)
        return unsigned(window->maximized_before_full_screen ? px_show_command::maximized
                                                             : px_show_command::normal);
    if (window->minimized)
        return unsigned(px_show_command::minimized);
    return unsigned(maximized(window) ? px_show_command::maximized : px_show_command::normal);
}

void send(px_window_t* window, int32_t kind) {
    if (!window->handler)
        return;
    px_event_t event(kind, window);
    window->handler->handle_event(&event);
}

void place(px_window_t* window, pixel_rect r) {
    px_state.backend->place_window(window, vec2{double(r.x0), double(r.y0)},
                                   vec2{double(r.width()), double(r.height())});
}

} // namespace

void keep_within_the_screens(px_window_t* window, int width, int height) {
    if (!px_window_alive(window))
        return;
    const pixel_rect kept = within_the_screens(pixel_rect{0, 0, width, height}, px_state.backend->monitors(),
                                               around_the_client(window));
    if (kept.width() != window->client_width || kept.height() != window->client_height)
        px_state.backend->place_window(window, std::nullopt,
                                       vec2{double(kept.width()), double(kept.height())});
}

void follow_restored_rect(px_window_t* window) {
    if (window->full_screen || window->minimized || maximized(window))
        return;
    window->restored = client_rect(window);
    window->has_restored = true;
}

void px_update_system_scale() {
    if (!px_state.backend)
        return;
    const double scale = px_state.backend->system_scale();
    px_state.system_scale = std::fabs(scale - 1.0) < 1e-10 ? 1.0 : scale;
}

rect px_get_client_screen_rect(const px_window_t* window) {
    if (!window)
        return {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    const vec2 origin = px_client_to_screen(window);
    const vec2 size = px_get_client_size(window);
    return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
}

vec2 px_get_restored_client_size(const px_window_t* window) {
    if (!px_window_alive(window))
        return {};
    const pixel_rect r = restored_rect(window);
    const double scale = px_client_scale(window);
    return {r.x1 / scale - r.x0 / scale, r.y1 / scale - r.y0 / scale};
}

void px_set_window_position(px_window_t* window, vec2 client_origin, bool keep_below_monitor_top) {
    if (!px_window_alive(window))
        return;
    const double scale = px_client_scale(window);
    const int x = int(placement_pixels(client_origin.x, scale));
    int y = int(placement_pixels(client_origin.y, scale));
    if (keep_below_monitor_top) {
        const std::vector<px_monitor_info> monitors = px_get_monitors();
        if (const std::optional<px_monitor_info> monitor = px_monitor_at(client_origin, monitors)) {
            // The window manager's frame (the caption) sits above the client origin.
            const int top = int(scale * monitor->rect.y0);
            const int frame_top = px_state.backend->extents().top;
            if (y - frame_top < top)
                y = top + frame_top;
        }
    }
    if (px_window_batch_entry_t* entry = px_window_batch_entry(window)) {
        entry->has_position = true;
        entry->x = x;
        entry->y = y;
        return;
    }
    px_state.backend->place_window(window, vec2{double(x), double(y)}, std::nullopt);
}

void px_set_window_size(px_window_t* window, double width, double height) {
    if (!px_window_alive(window))
        return;
    const double scale = px_client_scale(window);
    const int w = int(std::ceil(width * scale));
    const int h = int(std::ceil(height * scale));
    if (px_window_batch_entry_t* entry = px_window_batch_entry(window)) {
        entry->has_size = true;
        entry->width = w;
        entry->height = h;
        return;
    }
    px_state.backend->place_window(window, std::nullopt, vec2{double(w), double(h)});
}

void px_fit_window_to_monitor(px_window_t* window) {
    if (!px_window_alive(window))
        return;
    const std::vector<backend_monitor> monitors = px_state.backend->monitors();
    if (const backend_monitor* monitor = nearest_monitor(monitors, client_rect(window)))
        place(window, monitor->bounds);
}

void px_set_full_screen(px_window_t* window, bool on) {
    if (!px_window_alive(window) || window->full_screen == on)
        return;
    if (on) {
        // The restored rectangle stops following the window from here until it leaves full screen.
        window->maximized_before_full_screen =
            maximized(window) || (!window->shown && window->show_state == px_show_command::maximized);
        window->restored = restored_rect(window);
        window->has_restored = true;
        window->full_screen = true;
        px_state.backend->set_full_screen(window, true);
        px_fit_window_to_monitor(window);
        send(window, px_event_full_screen_entered);
        return;
    }
    window->full_screen = false;
    px_state.backend->set_full_screen(window, false);
    place(window, restored_rect(window));
    if (window->maximized_before_full_screen)
        px_state.backend->set_maximized(window, true);
    send(window, px_event_full_screen_left);
}

void px_set_window_maximized(px_window_t* window, bool maximize) {
    if (!px_window_alive(window) || !px_state.initialised)
        return;
    if (window->shown) {
        px_state.backend->set_maximized(window, maximize);
        return;
    }
    window->show_state = maximize ? px_show_command::maximized : px_show_command::normal;
}

bool px_window_on_current_desktop(const px_window_t* window) {
    return px_window_alive(window) && window->visible;
}

std::vector<px_monitor_info> px_get_monitors() {
    std::vector<px_monitor_info> list;
    if (!px_state.backend)
        return list;
    for (const backend_monitor& monitor : px_state.backend->monitors()) {
        const double scale = px_scales_per_monitor(px_state.dpi_mode) ? monitor.scale : px_state.system_scale;
        const pixel_rect& b = monitor.bounds;
        list.push_back({{b.x0 / scale, b.y0 / scale, b.x1 / scale, b.y1 / scale}, scale});
    }
    return list;
}

vec2 px_size_within_the_screens(vec2 size) {
    if (!px_state.backend)
        return size;
    // The window has no monitor yet: its size in pixels is taken at the system scale. A side too
    // long for an int (or not a number) is held to one beyond every screen before the cut.
    const double scale = px_client_scale(nullptr);
    const auto pixels = [scale](double dip) {
        const double p = std::ceil(dip * scale);
        return p >= 0 ? int(std::min(p, double(INT_MAX / 2))) : (p < 0 ? 0 : INT_MAX / 2);
    };
    const pixel_rect asked{0, 0, pixels(size.x), pixels(size.y)};
    const pixel_rect cut =
        within_the_screens(asked, px_state.backend->monitors(), around_the_client(nullptr));
    return {cut.width() < asked.width() ? cut.width() / scale : size.x,
            cut.height() < asked.height() ? cut.height() / scale : size.y};
}

uint32_t px_monitor_rendering_params_index(const px_window_t* window) {
    if (!px_window_alive(window))
        return 0;
    const std::vector<backend_monitor> monitors = px_state.backend->monitors();
    const backend_monitor* monitor = nearest_monitor(monitors, client_rect(window));
    if (!monitor)
        return 0;
    const uint32_t index = uint32_t(monitor - monitors.data()) + 1;
    if (!text_rendering_params_at(index)) {
        // A copy: growing the list moves its entries.
        const text_rendering_params defaults = *text_rendering_params_at(0);
        set_text_rendering_params(index, defaults);
    }
    return index;
}

std::string px_window_placement_text(px_window_t* window) {
    if (!px_window_alive(window))
        return {};
    placement_fields fields;
    fields.full_screen = window->full_screen ? 1 : 0;
    fields.show_command = show_command_of(window);
    const pixel_rect r = restored_rect(window);
    const double scale = px_client_scale(window);
    fields.restored_bottom = placement_dip(r.y1, scale);
    fields.restored_left = placement_dip(r.x0, scale);
    fields.restored_top = placement_dip(r.y0, scale);
    fields.restored_right = placement_dip(r.x1, scale);
    return format_placement_text(fields);
}

void px_restore_window_placement(px_window_t* window, const char* text, bool apply_full_screen, bool) {
    if (!px_window_alive(window))
        return;
    const std::optional<placement_fields> fields = parse_placement_text(text);
    if (!fields)
        return;
    // This platform keeps no virtual desktops of its own: the desktop field is never applied.
    const double scale = px_client_scale(window);
    pixel_rect r{int(placement_pixels(fields->restored_left, scale)),
                 int(placement_pixels(fields->restored_top, scale)),
                 int(placement_pixels(fields->restored_right, scale)),
                 int(placement_pixels(fields->restored_bottom, scale))};
    r = onto_nearest_work_area(r, px_state.backend->monitors(), around_the_client(window));
    window->restored = r;
    window->has_restored = true;
    window->show_state = px_show_command(fields->show_command);
    // A full-screen window takes the rectangle when it leaves full screen.
    if (!window->full_screen)
        place(window, r);
    if (apply_full_screen)
        px_set_full_screen(window, fields->full_screen != 0);
    if (px_window_batch_entry_t* entry = px_window_batch_entry(window))
        entry->has_position = false;
}

void px_set_window_title(px_window_t* window, const char* title, const char*, uint32_t flags) {
    if (!px_window_alive(window))
        return;
    std::string text = title ? title : "";
    if (!text.empty())
        text += " - ";
    text += px_state.application_name;
    if (flags & px_title_safe_mode)
        text += " (SAFE MODE)";
    window->title = text;
    px_state.backend->set_title(window, text);
}
