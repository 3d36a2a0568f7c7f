// The custom title bar: the window manager's frame is dropped and the window answers for its own
// caption, resize bands and caption buttons.
#include <cmath>

#include "platform/menu/main_menu.h"
#include "platform/menu/px_menu.h"
#include "platform/px_appearance.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// Without a frame of the window manager, the window keeps resize bands of its own on the left, right
// and bottom edges and at the top of the caption.
constexpr double resize_band = 6;
constexpr double caption_height = 32;

bool inside(const rect& r, double x, double y) {
    return x >= r.x0 && y >= r.y0 && x < r.x1 && y < r.y1;
}

} // namespace

bool px_has_custom_title_bar(const px_window_t* window) {
    return window && window->custom_title_bar;
}

std::pair<double, double> px_set_custom_title_bar(px_window_t* window, const color& background,
                                                  const color& text) {
    if (!px_window_alive(window))
        return {0, 0};
    if (background.a > 0 && text.a > 0) {
        if (!window->custom_title_bar) {
            window->frame_left = resize_band;
            window->frame_top = caption_height + resize_band;
            window->frame_right = resize_band;
            window->frame_bottom = resize_band;
            px_set_menu_bar(window, menu_item_t{});
            window->custom_title_bar = true;
            if (px_state.backend)
                px_state.backend->set_undecorated(window, true);
        }
        return {px_title_bar_inset(window, false), window->frame_top - window->frame_bottom};
    }
    if (window->custom_title_bar) {
        window->frame_left = window->frame_top = window->frame_right = window->frame_bottom = 0;
        window->custom_title_bar = false;
        if (px_state.backend)
            px_state.backend->set_undecorated(window, false);
        if (window->menu_bar_allowed && !window->menu_bar_hidden)
            px_set_menu_bar(window, px_main_menu());
    }
    return {0, 0};
}

double px_title_bar_inset(px_window_t* window, bool caption_only) {
    if (!window)
        return 0;
    if (caption_only)
        return window->frame_top - window->frame_bottom;
    if (px_windows_generation() < 10)
        return window->frame_top;
    // One device pixel row stays with the top resize band.
    const double scale = px_client_scale(window);
    return window->frame_top - std::round(scale) / scale;
}

void px_set_title_bar_areas(px_window_t* window, const px_title_bar_areas& areas) {
    if (window)
        window->title_bar_areas = areas;
}

px_hit_test_t px_title_bar_hit_test(px_window_t* window, vec2 position) {
    if (!window)
        return px_hit_nowhere;
    const double scale = px_client_scale(window);
    const double width = window->client_width / scale;
    const double height = window->client_height / scale;
    const double left = window->frame_left;
    const double top = window->frame_top;
    const double right = window->frame_right;
    const double bottom = window->frame_bottom;
    const px_title_bar_areas& areas = window->title_bar_areas;
    const bool maximized = px_is_window_maximized(window);
    double x = position.x;
    const double y = position.y;
    // At the screen edge of a maximised window the close button is hit.
    if (maximized && x <= width && x >= areas.caption_buttons.x1 - 2 && y <= areas.caption_buttons.y1)
        x -= 2;
    if (!maximized && x > width - right && y < bottom)
        return px_hit_top_right;
    if (!maximized && x > width - right && y > height - bottom)
        return px_hit_bottom_right;
    if (!maximized && x > width - right / 2)
        return px_hit_right;
    if (inside(areas.caption_buttons, x, y) || inside(areas.menu_button, x, y))
        return px_hit_client;
    if (inside(areas.icon, x, y))
        return px_hit_system_menu;
    // The top band uses the bottom thickness: there is no top border of a frame.
    if (!maximized && y < bottom)
        return x < left ? px_hit_top_left : px_hit_top;
    if (!maximized && y > height - bottom)
        return x < left ? px_hit_bottom_left : px_hit_bottom;
    if (!maximized && x < left)
        return px_hit_left;
    if (y < (maximized ? top - bottom : top))
        return px_hit_caption;
    if (x >= 0 && x < width && y >= 0 && y < height)
        return px_hit_client;
    return px_hit_nowhere;
}
