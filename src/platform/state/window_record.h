// The platform layer's record of one native window (px_window_t); opaque outside the platform layer.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/gl/gl_window.h"
#include "platform/px_appearance.h"
#include "platform/px_input.h"
#include "platform/px_input_client.h"
#include "platform/state/backend.h"

class px_window_event_handler;
struct px_menu_bar_model;

// What the window procedure remembers to count double and triple clicks.
struct click_state {
    // The last press that can start a double click: its button, time and client position (DIP).
    int32_t last_button = 0;
    uint32_t last_time = 0;
    vec2 last_position;
    bool last_pending = false;
    // Set by a left double click: the deadline (message time) and position of a triple click.
    int32_t triple_deadline = INT32_MIN;
    bool triple_pending = false;
    vec2 double_click_position;
};

class px_input_client;

// A composition in place of the window's input method (main thread).
struct composition_state {
    // The client receiving the composition, and its ranges there (one per selection region).
    px_input_client* client = nullptr;
    std::vector<px_text_range> ranges;
    // The client was told that a composition began.
    bool started = false;
    // The window itself changes the client: the selection and focus notices this causes do not
    // cancel the composition.
    bool in_update = false;
    // The composition ended and its result is queued: the client stays for it.
    bool restarting = false;
    // The current composition text and the last result, for px_ime_composition_string.
    std::u32string text;
    std::u32string result;
};

struct px_window_t {
    uint64_t serial = 0;
    void* native = nullptr; // the backend's data, owned: set by create_window, freed by destroy_window
    std::unique_ptr<px_window_event_handler> handler;
    // The window this modal window disabled; enabled again when this one closes.
    px_window_t* owner = nullptr;
    px_window_t* parent = nullptr;
    int monitor = 0;
    double scale = 1.0;
    // The client area's top-left in screen DIP relative to the parent's client origin.
    vec2 client_origin;
    vec2 last_mouse_screen;
    int64_t last_mouse_time = 0; // performance-counter ticks, 0 before the first move
    px_velocity_average velocity;
    bool shown = false;
    bool visible = false; // shown and not minimised: painted
    bool minimized = false;
    bool modal = false;
    bool full_screen = false;
    bool menu_bar_allowed = true;
    // The menu bar: its model, the window that draws it (made by the window layer), its height in
    // pixels above the client area, and whether it shows only while Alt reveals it.
    std::shared_ptr<px_menu_bar_model> menu_bar;
    px_window_t* menu_bar_window = nullptr;
    int menu_bar_height = 0;
    bool menu_bar_hidden = false;
    bool transparent = false;
    bool popup = false;
    px_show_command show_state = px_show_command::show;
    click_state clicks;
    bool move_pending = false;
    bool mouse_inside = false;
    bool takes_wheel = true;
    bool alt_pressed_alone = false;
    SP<ref_counted> timeout;
    bool painted_once = false;
    // Created with the OpenGL flag and its set-up succeeded: the context, surface and frame buffer.
    bool uses_opengl = false;
    std::unique_ptr<px_window_gl> gl;
    std::vector<rect> pending_invalid; // DIP, collected while frame pacing runs
    bool wants_frames = false;
    bool has_focus = false;
    std::string title;
    // The window draws its own title bar: it redraws it when the desktop's colours change.
    bool custom_title_bar = false;
    // While the custom title bar is on: the resize bands left, right and bottom and the caption
    // with its top band (DIP), and where the title bar control put its icon and buttons.
    double frame_left = 0;
    double frame_top = 0;
    double frame_right = 0;
    double frame_bottom = 0;
    px_title_bar_areas title_bar_areas;
    px_title_bar_style_t title_bar_style = px_title_bar_style_system;
    px_font* caption_font = nullptr;
    uint32_t icon_texture = 0;
    // When the window last heard of a colour-set change (main queue clock, ms); none yet.
    std::optional<int64_t> last_color_set_ms;

    // Disabled windows (the owner of a modal window) take no keyboard or mouse input.
    bool enabled = true;
    uint32_t flags = 0;
    rgba8 background{0};
    // Client area on the screen and its size, in pixels, as the window system last reported.
    int client_x = 0;
    int client_y = 0;
    int client_width = 0;
    int client_height = 0;
    // The areas to paint, in client pixels.
    std::vector<pixel_rect> damage;
    // The latest pointer position the window saw (client and screen pixels).
    vec2 pointer_client;
    vec2 pointer_screen;
    bool destroying = false;

    // Placement: the client area (screen pixels) while neither maximised nor full screen, and
    // whether the window was maximised when it entered full screen.
    pixel_rect restored;
    bool has_restored = false;
    bool maximized_before_full_screen = false;
    // The cursor's rectangles, and whether the window chooses its cursor (no drag handler owns it).
    std::vector<px_cursor_rect> cursor_rects;
    bool cursor_updates = true;
    // The caret's place in client pixels, for the input method, from its first placing until it is
    // destroyed.
    bool caret_created = false;
    pixel_rect caret;
    // The last touch frame delivered, and where each contact started (client DIP).
    std::optional<uint32_t> last_touch_frame_id;
    std::vector<std::pair<uint32_t, vec2>> contacts;
    composition_state composition;
};
