// Which of the program's windows lies under a point of the screen.
#pragma once

#include "platform/geometry.h"

class window_impl;
struct px_window_t;

// Main thread. The most recently focused shown window on the current desktop whose client area
// holds the point (left and top edges in, right and bottom out), passing over `skip` (a drag image);
// none when no window does.
window_impl* window_at_screen_point(vec2 point, const px_window_t* skip = nullptr);
