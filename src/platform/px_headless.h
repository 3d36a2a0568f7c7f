// The headless backend's test interface: windows are pixel buffers, input is injected, and the
// monitors, scales and frame ticks are set by the test. Main thread; only with the headless backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/px_dpi_mode.h"
#include "platform/px_input.h"

struct px_window_t;

// A monitor in screen pixels with its scale; the default is one 1920 x 1080 monitor at scale 1.
struct px_headless_monitor {
    int x = 0;
    int y = 0;
    int width = 1920;
    int height = 1080;
    double scale = 1.0;
};

bool px_headless_active();

// Set before px_init (px_headless_configure) or at any time; px_init reads mode and scale once.
struct px_headless_config {
    std::vector<px_headless_monitor> monitors{px_headless_monitor{}};
    px_dpi_mode_t dpi_mode = px_dpi_mode_t::system; // system or per_monitor_v2
    double system_scale = 1.0;                      // 1, 1.25, 1.5, 2 or 3 in tests
    bool composition = true;                        // frame pacing can start
    int frame_top = 0; // the window manager's caption above a client area (pixels)
    // The desktop's XSETTINGS values: Net/ThemeName, Net/DoubleClickTime, Net/DoubleClickDistance.
    std::string theme_name;
    int double_click_time = 0;     // ms; 0: not published
    int double_click_distance = 0; // pixels; 0: not published
    // Net/CursorBlinkTime (ms; 0: not published) and Net/CursorBlink (0 or 1; -1: not published).
    int cursor_blink_time = 0;
    int cursor_blink = -1;
};
void px_headless_configure(const px_headless_config& config);

// Input, queued in order and taken by the loop. Positions are client pixels; modifiers are the state
// after the event; event times come from the main queue's clock.
// A key; when the handler does not consume a key-down, text (UTF-8) follows as character events.
void px_headless_key(px_window_t* window, int32_t key_code, bool down, uint32_t modifiers,
                     const char* text = "", bool repeat = false);
void px_headless_text(px_window_t* window, const char* text);
// An input method composing in place: a composition starts; its whole text is now `text` (UTF-8)
// with the caret at a code point (-1: none); it ends, with result_follows when its result comes
// next as px_headless_text.
void px_headless_preedit_start(px_window_t* window);
void px_headless_preedit_draw(px_window_t* window, const char* text, int32_t caret = -1);
void px_headless_preedit_done(px_window_t* window, bool result_follows = false);
// How often the input method was told to drop the window's composition, and where it was last
// told to show its candidates (client pixels).
int px_headless_input_resets(px_window_t* window);
pixel_rect px_headless_candidate_spot(px_window_t* window);
void px_headless_button(px_window_t* window, int32_t button, bool down, vec2 position,
                        uint32_t modifiers = 0);
void px_headless_motion(px_window_t* window, vec2 position, uint32_t modifiers = 0);
void px_headless_leave(px_window_t* window);
void px_headless_wheel(px_window_t* window, vec2 position, double notches_x, double notches_y,
                       uint32_t modifiers = 0);
void px_headless_focus(px_window_t* window, bool focused);
// The window system's close button.
void px_headless_close(px_window_t* window);
void px_headless_expose(px_window_t* window, int x0, int y0, int x1, int y1);
// Moves or resizes the client area (screen pixels), as a user or window manager would.
void px_headless_configure_window(px_window_t* window, int x, int y, int width, int height);
void px_headless_drop_files(px_window_t* window, vec2 position, const std::vector<std::string>& paths);
// The desktop announced new colour settings (its theme name is the config's): every window hears it.
void px_headless_color_set_changed();
// The pointer's screen position (pixels) as new windows see it.
void px_headless_set_pointer(vec2 screen);

// A touch frame, as the window system reports it for one of its pointers.
void px_headless_touch(px_window_t* window, uint32_t pointer_id, const px_touch_frame_info& frame);
// The cursor shown over the window, by its theme name ("default", "text", "pointer", "ew-resize",
// "ns-resize", "move"); whether the pointer is hidden; whether the window is full screen.
const char* px_headless_cursor(px_window_t* window);
bool px_headless_cursor_hidden();
bool px_headless_full_screen(px_window_t* window);

// What the window shows: 0xAARRGGBB premultiplied pixels, row by row.
std::vector<uint32_t> px_headless_pixels(px_window_t* window, int* width, int* height);
uint32_t px_headless_pixel(px_window_t* window, int x, int y);
bool px_headless_mapped(px_window_t* window);
// Client area on the screen in pixels: x, y, width, height.
void px_headless_client_rect(px_window_t* window, int* x, int* y, int* width, int* height);
// Number of frames presented to the window.
int px_headless_present_count(px_window_t* window);

// What the pacing thread does at a display frame: posts a frame tick with the time when pacing is
// active. Answers whether it posted one.
bool px_headless_frame(double time);
