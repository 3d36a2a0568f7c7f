// Inside the platform layer: what the window procedure tells the input state.
#pragma once

struct px_window_t;

// The pointer moved over the window: a cursor hidden for typing shows again, and the window's
// cursor follows the pointer unless a drag handler owns it.
void pointer_moved(px_window_t* window);
// The pointer left the window: a cursor hidden for typing shows again.
void pointer_left();
// The keyboard focus moved: the caret blink period is read again, in case the desktop changed it.
void focus_moved();
