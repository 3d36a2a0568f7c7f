// Process-wide state of the platform layer and the main queue's clock: the bottom layer, which
// every other platform file may use. Set up by px_init. Main thread unless noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/px_dpi_mode.h"
#include "platform/state/backend.h"

class px_application_event_handler;
struct px_window_t;

struct platform_state {
    bool initialised = false;
    std::string application_name;
    std::string application_id;
    px_dpi_mode_t dpi_mode = px_dpi_mode_t::system;
    double system_scale = 1.0;
    std::unique_ptr<px_backend> backend;
    px_application_event_handler* application_handler = nullptr;
    // Alt reveals the menu bar ("reveal_menu").
    bool reveal_menu = true;
    // A popup or title-bar menu of the program is being tracked: mouse buttons are swallowed.
    bool menu_tracking = false;
    uint8_t cascade_counter = 0;
    // The modifier state last seen in an input event.
    uint32_t modifiers = 0;
    // Two presses of a button closer in time (ms) and distance (DIP) make a double click.
    uint32_t double_click_time = 500;
    double double_click_distance = 4;
    // The desktop's dark setting, read at start-up.
    bool system_dark = false;
    // Serial numbers tell a live window from a later one at the same address.
    uint64_t next_window_serial = 1;
    // The window holding the pointer capture; the cursor hidden while typing; when the pointer last
    // moved (main queue clock, ms); the caret blink period read from the desktop (-1: read it again).
    px_window_t* capture = nullptr;
    bool cursor_hidden = false;
    int64_t last_mouse_move_ms = 0;
    double caret_blink_period = -1;
};

extern platform_state px_state;

// The main queue's clock in milliseconds: tick_count_ms, or the clock a test set. Any thread.
int64_t px_now_ms();
