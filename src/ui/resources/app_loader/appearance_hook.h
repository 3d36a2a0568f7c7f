// The single callback for the desktop switching between light and dark. The loader installs it
// here; the platform runs it when it learns of the switch.
#pragma once

#include <functional>

// Replaces the callback (an empty one removes it) and hands it to the platform.
void set_appearance_changed_callback(std::function<void()> callback);
// Runs the callback as the platform would when the desktop's appearance changed. Main thread.
void run_appearance_changed_callback();
