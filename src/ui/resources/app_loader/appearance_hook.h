// The platform's single callback for the desktop switching between light and dark. The loader
// installs it here; once the platform can report the switch, an installer passes it on.
#pragma once

#include <functional>

// A plain function holding a std::function: the installer is a hook slot, the callback one notice.
using appearance_callback_installer = void (*)(std::function<void()> callback);

// Replaces the callback (an empty one removes it) and hands it to the installer when there is one.
void set_appearance_changed_callback(std::function<void()> callback);
// Hands the current callback over at once, and every later one.
void set_appearance_callback_installer(appearance_callback_installer installer);
// Runs the callback as the platform would when the desktop's appearance changed. Main thread.
void run_appearance_changed_callback();
