// A control and its subtree drawn once into a texture of their own.
#pragma once

#include <cstdint>

class control;

// Main thread. A texture of the control's size rounded up, drawn at scale 1; the caller owns the one
// reference. An empty control still gets a texture of at least one pixel.
uint32_t render_control_to_texture(control& c);
