// Inside the platform layer: what the window procedure tells the placement record, and the size a
// new window keeps once its menu bar is added.
#pragma once

struct px_window_t;

// The window moved or resized: its restored rectangle follows unless it is maximised, minimised or
// full screen.
void follow_restored_rect(px_window_t* window);

// Sizes the client area width x height (pixels), cut where the whole window (its frame and menu bar
// counted) would pass the monitors' bounding box; nothing happens when the window has that size.
void keep_within_the_screens(px_window_t* window, int width, int height);
