// Placing top-level windows: moving and sizing by the client area, full screen and the maximised
// state, the monitors, titles, and the placement text a session saves and restores. Main thread;
// positions and sizes in DIP unless noted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/monitor_info.h"

struct px_window_t;

// Title flags of px_set_window_title.
enum : uint32_t {
    px_title_safe_mode = 0x20,
};

// Reads the system scale again from the window system (exactly 1 when within 1e-10 of it).
void px_update_system_scale();

// The client area on the screen; without a window an empty rectangle whose minimum corner lies
// past its maximum one.
rect px_get_client_screen_rect(const px_window_t* window);
// The client size the window has when neither maximised nor full screen; (0, 0) without a window.
vec2 px_get_restored_client_size(const px_window_t* window);

// Moves the window so that its client origin lands at the screen position. With
// keep_below_monitor_top the window's outer top edge stays on or below the top of the monitor under
// the position.
void px_set_window_position(px_window_t* window, vec2 client_origin, bool keep_below_monitor_top);
// Resizes the window so that its client area has the size.
void px_set_window_size(px_window_t* window, double width, double height);
// Enters or leaves full screen; the window hears px_event_full_screen_entered or _left.
void px_set_full_screen(px_window_t* window, bool on);
// Covers the whole monitor nearest to the window.
void px_fit_window_to_monitor(px_window_t* window);
// Maximises or restores a shown window; before the first show it sets how px_show_window shows it.
void px_set_window_maximized(px_window_t* window, bool maximized);
// Shown and on the current desktop (this platform keeps no virtual desktops of its own).
bool px_window_on_current_desktop(const px_window_t* window);

// Every monitor, in the order the window system reports them.
std::vector<px_monitor_info> px_get_monitors();
// The client size of a window yet to be made, each side cut to the monitors' bounding box as a
// restored placement is cut (a saved size may come from a larger set-up or a damaged file); a side
// that fits, and every side without monitors, stays as asked.
vec2 px_size_within_the_screens(vec2 size);
// The text rendering parameters' slot of the window's monitor: its 1-based place in the monitor
// list (the slot is made with the defaults when missing), 0 without a window or monitor.
uint32_t px_monitor_rendering_params_index(const px_window_t* window);

// "full screen,flags,show command,min x,min y,max x,max y,bottom,left,top,right,desktop": the
// restored rectangle in DIP, the rest as the window system has them; empty without a window.
std::string px_window_placement_text(px_window_t* window);
// Applies a placement text (11 or 12 fields, else ignored whole) without showing the window: its
// show command waits for px_show_window. With apply_full_screen the window re-enters (or leaves)
// full screen as the text says. A restored rectangle larger than the monitors' bounding box is cut
// to it; one on no monitor moves onto the nearest work area.
void px_restore_window_placement(px_window_t* window, const char* text, bool apply_full_screen,
                                 bool restore_desktop);

// The native title: title, " - " when it is not empty, the application name, and " (SAFE MODE)"
// with px_title_safe_mode. The second text is not used on this platform.
void px_set_window_title(px_window_t* window, const char* title, const char* second_text, uint32_t flags);
