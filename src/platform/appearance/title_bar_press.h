// Presses on a window that draws its own title bar: the caption, the resize bands and the icon do
// what the window manager's frame would do with them.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

struct px_window_t;
struct click_state;

enum class title_bar_action : uint8_t {
    // The press is the window's own (its controls get it).
    pass,
    // The press belongs to the frame and does nothing more.
    swallow,
    move_resize,
    toggle_maximize,
    window_menu,
};

// Directions of a move or resize handed to the window manager: 0 to 7 size from the top-left
// corner clockwise round to the left edge, 8 moves; 9 and 10 size and move with the keyboard.
enum move_resize_direction : int {
    move_resize_top_left = 0,
    move_resize_top = 1,
    move_resize_top_right = 2,
    move_resize_right = 3,
    move_resize_bottom_right = 4,
    move_resize_bottom = 5,
    move_resize_bottom_left = 6,
    move_resize_left = 7,
    move_resize_move = 8,
    move_resize_size_keyboard = 9,
    move_resize_move_keyboard = 10,
};

struct title_bar_press {
    title_bar_action action = title_bar_action::pass;
    int direction = move_resize_move;
    // Where the window menu opens (window DIP), and whether the icon opened it.
    vec2 menu_position;
    bool from_icon = false;
};

// What a button press or release at a client position (DIP) does on the window. Only a window
// with the custom title bar, not full screen, keeps presses from its controls. caption_clicks
// counts double clicks on the caption by time (ms of the window system's clock) and screen position
// (DIP), so that a click after a move is not the double of the press that moved the window.
title_bar_press px_title_bar_button(px_window_t* window, click_state& caption_clicks, int32_t button,
                                    bool down, uint32_t time, vec2 position, vec2 screen_position);

// Runs a press's action (not pass or swallow); the pointer is at screen_pointer (pixels).
void px_run_title_bar_action(px_window_t* window, const title_bar_press& press, vec2 screen_pointer);

// The window menu: Restore, Move, Size, Minimize, Maximize and Close, tracked at position (window
// DIP); the icon's menu defaults to Close, the caption's to Restore or Maximize.
void px_show_window_menu(px_window_t* window, vec2 position, bool from_icon);
