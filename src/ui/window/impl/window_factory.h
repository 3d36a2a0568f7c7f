// The one way to make a top-level window.
#pragma once

#include <cstdint>

class control;
class window;

class window_factory {
public:
    virtual ~window_factory() = default;
    // A new window (not yet shown) with the root control attached and laid out; none when the native
    // window cannot be made. flags are px_create_window's.
    virtual window* create_window(window* parent, double width, double height, const char* title,
                                  uint32_t flags, control* root) = 0;
};
