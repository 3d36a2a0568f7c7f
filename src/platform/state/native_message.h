// What a window-system backend reports about one of our windows, before the window procedure turns
// it into platform events. Pointer positions and sizes are in device pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/px_input.h"

enum class native_message_kind {
    key,          // down, repeat, key_code, modifiers (the state after the key), then text when unconsumed
    text,         // text: characters typed (or committed by an input method)
    button,       // down, button, client, screen, modifiers
    motion,       // client, screen, modifiers
    leave,        // the pointer left the client area
    capture_lost, // another client took the pointer (a grab): drags and presses in progress end
    wheel,        // client, screen, wheel_x, wheel_y (notches), modifiers
    touch,        // touch_frame, and button: the pointer the message is about; answers consumed
    expose,       // area: a part of the client area must be painted again
    configure,    // area: client origin on the screen and client size
    focus,        // focused
    close,        // the window system asks to close the window
    drop_files,   // client, paths
    // The desktop's colour settings changed (XSETTINGS): light or dark may have flipped.
    color_set_changed,
    maximized, // maximized: the window's maximised state changed to this
    // The input method composes in place: a composition starts; its whole text is now `text` with
    // the caret at preedit_caret (-1: none, the whole text is selected); it ends, with
    // result_follows when its result is already queued as text.
    preedit_start,
    preedit_draw,
    preedit_done,
};

struct native_message {
    native_message_kind kind = native_message_kind::motion;
    // Event time in milliseconds (wraps at 2^32); double and triple clicks are timed with it.
    uint32_t time = 0;
    bool down = false;
    bool repeat = false;
    int32_t key_code = 0;
    uint32_t modifiers = 0;
    std::u32string text;
    vec2 client;
    vec2 screen;
    int32_t button = 0;
    double wheel_x = 0;
    double wheel_y = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool focused = false;
    bool maximized = false;
    std::vector<std::string> paths;
    px_touch_frame_info touch_frame;
    int32_t preedit_caret = -1;
    bool result_follows = false;
};
