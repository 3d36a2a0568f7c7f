// The live native windows: the list, the alive check, client scales and coordinates, damage, and
// the state queries of px_window.h.
#include "platform/registry/window_registry.h"

#include <algorithm>

#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/vec2_math.h"

tracked_vector<px_window_t*> px_window_list;

// Compares addresses only and never reads through the pointer, so it can be asked about a window a
// callback may have destroyed, as px_frame_tick does after on_frame.
bool px_window_alive(const px_window_t* window) {
    return window && px_window_list.contains(const_cast<px_window_t*>(window));
}

// The pointer enters the list before release(), so if push_back throws, the unique_ptr still frees
// the record.
px_window_t* register_window(std::unique_ptr<px_window_t> window) {
    px_window_list.push_back(window.get());
    return window.release();
}

// The caller becomes the owner: dropping the result deletes the record. Call it once per
// registered window, since a second call would make a second owner of the same record.
std::unique_ptr<px_window_t> unregister_window(px_window_t* window) {
    px_window_list.erase_value(window);
    return std::unique_ptr<px_window_t>(window);
}

// Null falls through to the system scale, so px_pixel_to_dip and px_window_scale also answer
// without a window.
double px_client_scale(const px_window_t* window) {
    if (window && px_scales_per_monitor(px_state.dpi_mode))
        return window->scale;
    return px_state.system_scale;
}

void add_damage(px_window_t* window, pixel_rect area) {
    area.x0 = std::max(area.x0, 0);
    area.y0 = std::max(area.y0, 0);
    area.x1 = std::min(area.x1, window->client_width);
    area.y1 = std::min(area.y1, window->client_height);
    if (area.empty())
        return;
    // Overlapping areas merge into their bounding box, so that no pixel is painted twice.
    auto& damage = window->damage;
    // Each merge starts the scan again, because the grown box may now reach rectangles already
    // passed. With 0..10 and 20..30 stored (same rows), adding 5..25 first gives 0..25, then
    // 0..30. Every merge removes one entry, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < damage.size(); ++i) {
            const pixel_rect& d = damage[i];
            // The comparisons are strict, so rectangles that only share an edge merge too.
            if (d.x1 < area.x0 || area.x1 < d.x0 || d.y1 < area.y0 || area.y1 < d.y0)
                continue;
            // d refers into the vector, so the union must be taken before the erase.
            area = unite_pixel_rects(d, area);
            damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    damage.push_back(area);
}

px_window_t* window_needing_paint() {
    for (size_t i = 0; i < px_window_list.size(); ++i) {
        px_window_t* window = px_window_list[i];
        // A hidden window keeps its damage and is returned only once it is visible.
        if (window->visible && !window->damage.empty())
            return window;
    }
    return nullptr;
}

double px_window_scale(const px_window_t* window) {
    return px_client_scale(window);
}

vec2 px_get_client_size(const px_window_t* window) {
    if (!window)
        return {};
    const double scale = px_client_scale(window);
    return {window->client_width / scale, window->client_height / scale};
}

vec2 px_client_to_screen(const px_window_t* window) {
    if (!window)
        return {};
    const double scale = px_client_scale(window);
    return {window->client_x / scale, window->client_y / scale};
}

vec2 px_pixel_to_dip(const px_window_t* window, int x, int y) {
    const double scale = px_client_scale(window);
    return {x / scale, y / scale};
}

std::string px_get_window_title(const px_window_t* window) {
    return window ? window->title : std::string();
}

bool px_window_has_focus(const px_window_t* window) {
    return window && window->has_focus;
}

uint32_t px_modifier_state() {
    return px_state.modifiers;
}

vec2 px_mouse_position(const px_window_t* window) {
    if (!window)
        return {};
    return vec2_scale(window->pointer_client, 1 / px_client_scale(window));
}

// Returns a copy, so the caller's loop is not disturbed when windows are created or destroyed
// meanwhile.
std::vector<px_window_t*> px_windows() {
    std::vector<px_window_t*> list;
    for (size_t i = 0; i < px_window_list.size(); ++i)
        list.push_back(px_window_list[i]);
    return list;
}
