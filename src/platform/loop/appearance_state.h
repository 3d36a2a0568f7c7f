// Inside the platform layer: how the window procedure and start-up tell the appearance services
// about the desktop's dark setting.
#pragma once

struct px_window_t;

// The desktop's dark setting was read again (a colour-set change reached the window): when it
// changed, the windows follow it, then the appearance-changed callback runs.
void px_system_dark_setting_changed(px_window_t* window, bool dark);
// Back to the start-up state (tests; px_shutdown).
void px_forget_appearance();

#include <cstdint>
#include <vector>

// The small icon's side in pixels (16 per started step of the system scale) and the program's icon
// at that side; empty when the program set none.
int px_small_icon_side();
std::vector<uint32_t> px_small_icon_pixels(int side);
