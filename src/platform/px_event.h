// The platform event record: input and window notifications handed to a window's event handler.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/geometry.h"

struct px_window_t;

// Event kinds. 22 is unused; 12 carries a command text, which only our own code sends.
enum px_event_kind : int32_t {
    px_event_key = 0,
    px_event_char = 1,
    px_event_mouse_button = 2,
    px_event_mouse_move = 3,
    px_event_mouse_leave = 4,
    px_event_touch = 5,
    px_event_scroll = 6,
    px_event_capture_lost = 7,
    px_event_resized = 8,
    px_event_destroyed = 9,
    px_event_scale_changed = 10,
    px_event_file_drop = 11,
    px_event_command = 12,
    px_event_focus_gained = 13,
    px_event_focus_lost = 14,
    // Copy the selection to the selection clipboard; paste the selection clipboard.
    px_event_copy_primary = 15,
    px_event_paste_primary = 16,
    px_event_full_screen_entered = 17,
    px_event_full_screen_left = 18,
    // The window became maximised, or stopped being maximised: what hangs on the window's size in
    // that state (a drawn title bar's height) lays itself out again.
    px_event_maximized = 19,
    px_event_restored = 20,
    px_event_frame_appearance_changed = 21,
};

// The window notices from 15 through 21: a window that does not handle one itself passes it to its
// controls along the focus chain.
constexpr int32_t px_event_first_window_notice = 15;
constexpr int32_t px_event_last_window_notice = px_event_frame_appearance_changed;

// Modifier flags. Key events carry only shift, ctrl, alt and super; mouse and scroll events carry all.
enum : uint32_t {
    px_mod_left_button = 0x01,
    px_mod_right_button = 0x02,
    px_mod_middle_button = 0x04,
    px_mod_x1_button = 0x08,
    px_mod_x2_button = 0x10,
    px_mod_shift = 0x20,
    px_mod_ctrl = 0x40,
    px_mod_alt = 0x80,
    px_mod_super = 0x100,
    px_mod_keys = px_mod_shift | px_mod_ctrl | px_mod_alt | px_mod_super,
    px_mod_buttons = 0x1F,
};

// Mouse buttons as events number them.
enum : int32_t {
    px_button_left = 1,
    px_button_right = 2,
    px_button_middle = 3,
    px_button_x1 = 4,
    px_button_x2 = 5,
};

// Key codes: a printable key is its unshifted character (letters lower case); every other key is
// 0x80000000 plus a number.
constexpr int32_t px_named_key(uint32_t n) {
    return static_cast<int32_t>(0x80000000u + n);
}

enum : int32_t {
    px_key_backspace = px_named_key(0x08),
    px_key_tab = px_named_key(0x09),
    px_key_clear = px_named_key(0x0C),
    px_key_enter = px_named_key(0x0D),
    px_key_pause = px_named_key(0x13),
    px_key_escape = px_named_key(0x1B),
    px_key_space = px_named_key(0x20),
    px_key_delete = px_named_key(0x7F),
    px_key_keypad0 = px_named_key(0x100),
    px_key_keypad_period = px_named_key(0x10A),
    px_key_keypad_divide = px_named_key(0x10B),
    px_key_keypad_multiply = px_named_key(0x10C),
    px_key_keypad_minus = px_named_key(0x10D),
    px_key_keypad_plus = px_named_key(0x10E),
    px_key_keypad_enter = px_named_key(0x10F),
    px_key_keypad_equals = px_named_key(0x110),
    px_key_up = px_named_key(0x111),
    px_key_down = px_named_key(0x112),
    px_key_right = px_named_key(0x113),
    px_key_left = px_named_key(0x114),
    px_key_insert = px_named_key(0x115),
    px_key_home = px_named_key(0x116),
    px_key_end = px_named_key(0x117),
    px_key_page_up = px_named_key(0x118),
    px_key_page_down = px_named_key(0x119),
    px_key_f1 = px_named_key(0x11A),
    px_key_f24 = px_named_key(0x131),
    px_key_ctrl = px_named_key(0x136),
    px_key_shift = px_named_key(0x137),
    px_key_alt = px_named_key(0x138),
    px_key_super = px_named_key(0x139),
    px_key_sysreq = px_named_key(0x13E),
    px_key_context_menu = px_named_key(0x140),
    px_key_browser_back = px_named_key(0x145),
    px_key_browser_home = px_named_key(0x14B),
};

// True for the codes of ctrl, shift, alt and super.
constexpr bool px_is_modifier_key(int32_t key_code) {
    return key_code == px_key_ctrl || key_code == px_key_shift || key_code == px_key_alt ||
           key_code == px_key_super;
}

struct px_key_event_t {
    bool down;
    int32_t key_code;
    uint32_t modifiers;
};

struct px_char_event_t {
    uint32_t code_point;
};

struct px_mouse_button_event_t {
    vec2 position;
    double contact_size;
    int32_t button;
    int32_t click_count; // 0 release, 1 press, 2 double click, 3 triple click
    uint32_t modifiers;
};

struct px_mouse_move_event_t {
    vec2 position;
    vec2 movement; // since the previously delivered move, measured on the screen
    vec2 velocity; // DIP per second
    uint32_t modifiers;
};

enum : uint8_t {
    px_contact_new = 0x01,
    px_contact_lifted = 0x02,
    px_contact_primary = 0x04,
};

struct px_touch_contact_t {
    vec2 position;
    vec2 start_position;
    uint32_t pointer_id;
    uint8_t flags;
};

struct px_touch_event_t {
    uint32_t count;
    px_touch_contact_t contacts[8];
};

struct px_scroll_event_t {
    vec2 position;
    double wheel_x; // notches; vertical positive towards the user, horizontal positive to the right
    double wheel_y;
    double dip_x;
    double dip_y;
    double lines_x;
    double lines_y;
    double pages_x;
    double pages_y;
    uint32_t modifiers;
    bool small_step;
    // Touchpad gestures: 1 when one begins, 4 when it ends, 0 otherwise (wheels and mid-gesture).
    int32_t phase;
};

struct px_file_drop_event_t {
    vec2 position;
    bool several_files;
    const char* path; // valid during the call
};

struct px_command_event_t {
    const char* command; // valid during the call
};

// A tagged union: kind and window, then the kind's fields. Every field the kind does not use is zero.
struct px_event_t {
    px_event_t() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    px_event_t(int32_t event_kind, px_window_t* event_window) : px_event_t() {
        kind = event_kind;
        window = event_window;
    }

    int32_t kind;
    px_window_t* window;
    union {
        px_key_event_t key{};
        px_char_event_t character;
        px_mouse_button_event_t button;
        px_mouse_move_event_t move;
        px_touch_event_t touch;
        px_scroll_event_t scroll;
        px_file_drop_event_t drop;
        px_command_event_t command;
    };
};

// Where a DIP value becomes a whole pixel (invalidation, caret, menu and input-method positions):
// multiply by the scale, add 0.5, add -2^-52 (two separate additions), truncate toward zero.
inline int px_pixel_round(double dip, double scale) {
    double v = dip * scale;
    v += 0.5;
    v += -0x1p-52;
    return static_cast<int>(v);
}
