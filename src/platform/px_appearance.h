// The desktop's look as windows follow it: dark mode and its changes, caption colours and fonts, the
// custom title bar (the window draws its own caption while the window manager's frame is dropped)
// and the window icon. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/base/color.h"
#include "platform/geometry.h"

struct px_window_t;
struct px_font;

// Caption colours, each an rgba8 (bytes R, G, B, A).
struct px_title_bar_colors {
    rgba8 active_background{0};
    rgba8 active_text{0};
    rgba8 inactive_background{0};
    rgba8 inactive_text{0};
};

// A window's title-bar style override.
enum px_title_bar_style_t : int32_t {
    px_title_bar_style_system = 0,
    px_title_bar_style_dark = 1,
    px_title_bar_style_light = 2,
};

// Which desktop generation the title bar imitates: 7, 8, 10 or 11. One value for the process: 10
// on this platform; tests set the others.
int px_windows_generation();
void px_set_windows_generation(int generation);

// The desktop's dark setting as the platform last read it (read once when still unknown).
bool px_system_dark_setting();
// Called (after every window followed it) when the desktop's dark setting changes; replaces an
// earlier function, empty for none.
// A std::function: one notice, one receiver (a hook slot, not a list).
void px_set_appearance_changed_callback(std::function<void()> callback);
// Whether the window draws dark: its override, else the desktop's setting; without a window the
// desktop's setting.
bool px_window_is_dark(const px_window_t* window);
// Stores a changed override and applies the window's dark mode to the frame.
void px_set_title_bar_style(px_window_t* window, px_title_bar_style_t style);
px_title_bar_style_t px_title_bar_style(const px_window_t* window);
// Gives every window (or only this one) the dark mode it should have now.
void px_apply_app_theme(px_window_t* window);

// The caption colours of the current generation and dark setting.
px_title_bar_colors px_system_accent_color();

// Turns the custom title bar on when both colours (red, green, blue, alpha in 0..1) have alpha above
// 0, else off; the client area stays where it is on the screen. Answers (title-bar inset, caption
// height) in DIP while on, (0, 0) otherwise.
std::pair<double, double> px_set_custom_title_bar(px_window_t* window, const color& background,
                                                  const color& text);
bool px_has_custom_title_bar(const px_window_t* window);
// The height of the title bar the window draws (DIP); with caption_only the caption without the top
// resize band. 0 without a window or while the custom title bar is off.
double px_title_bar_inset(px_window_t* window, bool caption_only);

// Where the title bar control drew its icon, menu button and caption buttons (client DIP); the hit
// test reads them.
struct px_title_bar_areas {
    rect icon;
    rect menu_button;
    rect caption_buttons;
};
void px_set_title_bar_areas(px_window_t* window, const px_title_bar_areas& areas);

// What a pointer position (client DIP) on a custom-title-bar window stands for.
enum px_hit_test_t : int32_t {
    px_hit_nowhere = 0,
    px_hit_client = 1,
    px_hit_caption = 2,
    px_hit_system_menu = 3,
    px_hit_left = 10,
    px_hit_right = 11,
    px_hit_top = 12,
    px_hit_top_left = 13,
    px_hit_top_right = 14,
    px_hit_bottom = 15,
    px_hit_bottom_left = 16,
    px_hit_bottom_right = 17,
};
px_hit_test_t px_title_bar_hit_test(px_window_t* window, vec2 position);

// The caption font: the desktop's (XSETTINGS Gtk/FontName) when it names one, else the default.
px_font* px_caption_font(px_window_t* window);
px_font* px_default_ui_font();

// The window's small icon as a texture id; 0 when there is none.
uint32_t px_window_icon(px_window_t* window);
// The program's icon (premultiplied BGRA words, width × height) and the function that turns pixels
// into a texture id; the render library installs the function.
void px_set_program_icon(const uint32_t* pixels, int width, int height);
// The same from an image file (the largest of the program's icons: smaller sides are scaled from
// it); false when it cannot be read or decoded. Windows made afterwards show it.
bool px_load_program_icon(const std::string& path);
// A plain function: a process-wide hook slot with no state of its own.
using px_icon_texture_maker = uint32_t (*)(const uint32_t* pixels, int width, int height);
void px_set_icon_texture_maker(px_icon_texture_maker maker);
