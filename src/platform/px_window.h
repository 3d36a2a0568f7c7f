// Native windows: creation, showing, destruction, batched placement, invalidation and frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/color.h"
#include "platform/geometry.h"

struct px_window_t;
class px_window_event_handler;

// Creation flags of px_create_window.
enum : uint32_t {
    px_window_dialog = 0x1, // centred on the parent (or the active window, or the work area)
    px_window_fixed_size = 0x2,
    px_window_modal = 0x4,     // the parent takes no input until this window is destroyed
    px_window_popup = 0x8,     // never activated, no window-manager decoration
    px_window_menu_bar = 0x10, // a strip inside the parent's frame, above its client area
    px_window_topmost = 0x20,
    px_window_menu = 0x40,         // a menu popup: takes mouse buttons while a menu is tracked
    px_window_transparent = 0x100, // per-pixel alpha
    px_window_own_wheel = 0x10000, // does not take wheel events meant for its parent
    px_window_opengl = 0x20000,
};

// Makes a native window (not yet visible). The record takes the handler; when no window is made the
// handler is destroyed before this returns. The background is an rgba8 colour (bytes R, G, B, A) that fills
// the window until it paints. None before px_init or when the window system refuses.
px_window_t* px_create_window(std::unique_ptr<px_window_event_handler> handler, px_window_t* parent,
                              double width, double height, const char* title, rgba8 background,
                              uint32_t flags);
// Replaces the handler (the window layer replaces the factory's placeholder); the record takes it and
// destroys the previous one. Without a window the handler is destroyed.
void px_set_event_handler(px_window_t* window, std::unique_ptr<px_window_event_handler> handler);
px_window_event_handler* px_event_handler(px_window_t* window);

void px_show_window(px_window_t* window);
void px_show_window_no_activate(px_window_t* window);
// A modal window is left as it is.
void px_hide_window(px_window_t* window);
void px_minimize_window(px_window_t* window);
void px_activate_window(px_window_t* window);
// Enables the owner this window disabled, then destroys it at once: the handler gets the destroy
// event and is deleted. Destroying the last window ends the loop.
void px_destroy_window(px_window_t* window);
bool px_is_window_maximized(px_window_t* window);
// The window flags a title bar drawn by the window itself reads; false without a window.
bool px_window_is_full_screen(const px_window_t* window);
// The window offers the main menu: a menu bar is allowed for it.
bool px_window_has_menu_bar(const px_window_t* window);
// The user can resize it: neither fixed-size nor modal.
bool px_window_is_resizable(const px_window_t* window);
// Asks the window to close, as the window system's close button does; nothing without a window.
void px_close_window(px_window_t* window);

// How a window is shown, with the values callers and saved placements use.
enum class px_show_command : int {
    hide = 0,
    normal = 1,
    minimized = 2,
    maximized = 3,
    // Shown at its normal size without taking the focus.
    no_activate = 4,
    // Shown in its current state (activated).
    show = 5,
    minimize = 6,
    minimized_no_activate = 7,
    // Shown in its current state without taking the focus.
    current_state_no_activate = 8,
    restore = 9,
};

// A batch of placements applied together by px_end_window_batch.
struct px_window_batch_entry_t {
    px_window_t* window = nullptr;
    bool has_position = false;
    int x = 0; // client origin, pixels
    int y = 0;
    bool has_size = false;
    int width = 0; // client size, pixels
    int height = 0;
    bool has_show_command = false;
    px_show_command show_command = px_show_command::hide;
};
void px_begin_window_batch();
// The window's entry of the open batch (added when missing); none when no batch is open.
px_window_batch_entry_t* px_window_batch_entry(px_window_t* window);
void px_end_window_batch();

// Invalidates a rectangle (DIP): at once, or at the next frame tick while frame pacing runs.
void px_invalidate_rect(px_window_t* window, int left, int top, int right, int bottom);
// The window wants on_frame calls. False when frames are not paced: the caller then drives its
// animations with a timer of its own.
bool px_request_animation_frames(px_window_t* window);
// The window wants no more on_frame calls.
void px_cancel_animation_frames(px_window_t* window);
bool px_start_frame_pacing();
void px_stop_frame_pacing();
// A frame tick: on_frame for the animating windows, then the invalidations collected meanwhile.
void px_frame_tick(double time);

// Delivers the window's pending coalesced mouse move.
void px_flush_mouse_move(px_window_t* window);

// The window's client scale (device pixels per DIP).
double px_window_scale(const px_window_t* window);
// Client size in DIP; (0, 0) without a window.
vec2 px_get_client_size(const px_window_t* window);
// The client origin on the screen in DIP; (0, 0) without a window.
vec2 px_client_to_screen(const px_window_t* window);
vec2 px_pixel_to_dip(const px_window_t* window, int x, int y);
std::string px_get_window_title(const px_window_t* window);
bool px_window_has_focus(const px_window_t* window);
// The modifier flags (keys and buttons) as the last input event left them.
uint32_t px_modifier_state();
// The pointer's client position in DIP (no half-DIP offset).
vec2 px_mouse_position(const px_window_t* window);
// The windows of the process, in creation order.
std::vector<px_window_t*> px_windows();
