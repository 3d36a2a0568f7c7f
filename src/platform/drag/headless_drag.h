// An outgoing drag under the headless backend: the scripted peer answers it.
#pragma once

#include <cstdint>

class px_drag_drop_data;

// The effect the peer's drop took, within allowed.
uint32_t run_headless_drag(px_drag_drop_data& data, uint32_t allowed);
