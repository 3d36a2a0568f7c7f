// Inside the platform layer: the window procedure that turns native messages into platform events.
// Start-up installs it as the backend's message sink.
#pragma once

#include "platform/state/native_message.h"

struct px_window_t;

// Handles one native message of a window. For keys, answers whether the handler consumed it: text
// is produced only for a key-down that was not consumed.
bool px_window_proc(px_window_t* window, const native_message& message);
