// Input state around windows: keyboard focus and pointer capture, the modifier keys, the pointer's
// position and a smoothed velocity, touch frames, the cursor's shape and hiding it while typing,
// the caret's place for input methods and the caret blink period. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

struct px_window_t;

// Gives the window the keyboard focus when it has been shown and does not hold it already.
void px_set_focus(px_window_t* window);
// Whether the window's parent has the keyboard focus; false without a window.
bool px_owner_has_focus(const px_window_t* window);
// Sends the pointer's input to the window until px_release_capture; over another window of ours the
// pointer's input goes to that window.
void px_set_capture(px_window_t* window);
// As px_set_capture, but every pointer event goes to the window wherever the pointer is, over our
// other windows too (a drag carried between windows keeps one receiver).
void px_set_exclusive_capture(px_window_t* window);
// Ends a capture; the window that held it hears px_event_capture_lost.
void px_release_capture();
// A menu takes the pointer and the keyboard: every input event goes to the window until released.
// False while the window system cannot grab yet (the window is not mapped); try again later.
bool px_grab_input(px_window_t* window);
void px_release_input_grab();

// Shift, ctrl, alt and super from px_modifier_state.
uint32_t px_keyboard_modifier_state();
// Shift and alt held now while ctrl and super are up (asked at start-up, before any input event;
// before px_init over a short display connection of its own, false without a display).
bool px_shift_alt_held();
// The pointer on the screen, in whole pixels.
vec2 px_cursor_position();

// A moving average over the last five samples.
struct px_velocity_average {
    vec2 samples[5];
    vec2 sum;
    int next = 0;
    bool full = false;

    void add(vec2 sample);
    // (0, 0) while empty.
    vec2 average() const;
    void reset();
};

// One pointer of a touch frame as the window system reports it.
enum : uint32_t {
    px_pointer_flag_new = 0x1,
    px_pointer_flag_up = 0x2,
    px_pointer_flag_primary = 0x4,
};
struct px_touch_pointer {
    uint32_t pointer_id = 0;
    vec2 screen; // pixels
    uint32_t flags = 0;
    // Pens reach programs as mouse input instead.
    bool pen = false;
};
// The newest state of every pointer of one frame.
struct px_touch_frame_info {
    uint32_t frame_id = 0;
    std::vector<px_touch_pointer> pointers;
};
// Delivers the frame as a touch event unless its id was delivered already. Answers whether the frame
// counts as consumed: false when a pen ended it, so that its mouse input follows.
bool px_touch_frame(px_window_t* window, uint32_t pointer_id, const px_touch_frame_info& frame);

// Cursor kinds: 0 arrow, 1 and 2 text beam, 3 hand; from 8 up edge bits (8, 16 the vertical edges,
// 32, 64 the horizontal ones); 8, 16, 24 resize sideways, 32, 64, 96 up and down, every other value
// (both directions together, such as 40) moves.
struct px_cursor_rect {
    rect area; // client DIP
    int32_t kind = 0;
};
// Shows the kind's cursor over the window that has the pointer.
void px_set_cursor(int32_t kind);
void px_set_cursor_rects(px_window_t* window, std::vector<px_cursor_rect> rects);
// The cursor for the pointer's position: the kinds of every rectangle under it combined, else the
// kind the window's handler answers to cursor_at.
void px_update_cursor(px_window_t* window);
// Folds kind d into c as overlapping rectangles combine them: the larger while either is below the
// edge bits, else both edges together (sideways and up-and-down become the move cursor).
int32_t px_combine_cursor_kinds(int32_t c, int32_t d);
// The window stops choosing its cursor: a drag handler owns it until px_resume_cursor_updates.
void px_suspend_cursor_updates(px_window_t* window);
// The window chooses its cursor again (a drag handler no longer owns it) and updates it.
void px_resume_cursor_updates(px_window_t* window);
// Hides the cursor once the pointer has rested over the window for 0.25 s; the next move or leave
// shows it again.
void px_hide_cursor_while_typing(px_window_t* window);

// There is no system caret: the caret's place (client DIP) is kept for the input method, whose
// candidate window it positions.
void px_set_caret_bounds(px_window_t* window, rect bounds);
// Cancels a composition and forgets the caret.
void px_destroy_caret(px_window_t* window);
// Seconds of one whole on-and-off caret cycle; 0 for no blinking.
double px_caret_blink_period();
// Cancels the input method's composition from outside.
void px_cancel_composition(px_window_t* window);
// One composition string of the window's input context; false when there is none.
bool px_ime_composition_string(px_window_t* window, uint32_t flags, uint32_t which, std::u16string& out);

class px_input_client;
// The client is going: no composition of any window calls it any more.
void px_forget_input_client(px_input_client* client);

// Where the input method plugs in; until it does, these calls do nothing (and find no string).
struct px_input_method_hooks {
    void (*cancel_composition)(px_window_t* window) = nullptr;
    // The caret's place in client pixels: left, top, right, bottom.
    void (*place_candidates)(px_window_t* window, pixel_rect caret) = nullptr;
    bool (*composition_string)(px_window_t* window, uint32_t flags, uint32_t which,
                               std::u16string& out) = nullptr;
};
void px_set_input_method_hooks(const px_input_method_hooks& hooks);
