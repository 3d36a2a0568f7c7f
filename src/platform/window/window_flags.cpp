// The window flags read above the platform layer: full screen, the main menu and resizing.
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/window_record.h"

bool px_window_is_full_screen(const px_window_t* window) {
    return px_window_alive(window) && window->full_screen;
}

bool px_window_has_menu_bar(const px_window_t* window) {
    return px_window_alive(window) && window->menu_bar_allowed;
}

bool px_window_is_resizable(const px_window_t* window) {
    return px_window_alive(window) && !window->modal && !(window->flags & px_window_fixed_size);
}
