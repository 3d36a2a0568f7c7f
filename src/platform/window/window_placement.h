// Inside the platform layer: what the window procedure tells the placement record.
#pragma once

struct px_window_t;

// The window moved or resized: its restored rectangle follows unless it is maximised, minimised or
// full screen.
void follow_restored_rect(px_window_t* window);
