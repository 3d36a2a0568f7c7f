// Whether the window system is really there: without a display the platform falls back to its
// headless backend, which only tests ask for (CORVANE_PLATFORM=headless).
#pragma once

// After px_init: the headless backend runs although nobody asked for it.
bool started_without_display();
