// For tests of menus as windows: a menu runs a loop of its own, so a test acts on an open menu from
// inside that loop, through timeouts that wait until a menu is tracked and ready.
#pragma once

#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace test_support {

// Fonts from the test configuration (the DejaVu faces only), set before the first font is made.
inline void use_menu_test_fonts() {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
}

// Runs step once a menu is being tracked and ready() holds, checking every delay_ms (0 with a
// manual clock) at most tries times; after that give_up runs (when given), which should close the
// menu, and the test's own checks fail.
inline void when_menu_open(std::function<bool()> ready, std::function<void()> step, int delay_ms = 0,
                           int tries = 2000, std::function<void()> give_up = {}) {
    auto attempt = std::make_shared<std::function<void(int)>>();
    // The queued timeouts hold the function; it holds itself only weakly.
    const std::weak_ptr<std::function<void(int)>> self = attempt;
    *attempt = [=](int left) {
        if (px_state.menu_tracking && ready()) {
            step();
            return;
        }
        if (left > 0) {
            if (auto again = self.lock())
                px_set_timeout([again, left] { (*again)(left - 1); }, delay_ms);
        } else if (give_up && px_state.menu_tracking) {
            give_up();
        }
    };
    px_set_timeout([attempt, tries] { (*attempt)(tries); }, delay_ms);
}

// The window made last: the deepest menu popup while a menu is open.
inline px_window_t* newest_window() {
    const std::vector<px_window_t*> windows = px_windows();
    return windows.empty() ? nullptr : windows.back();
}

// Which window that is, 0 for none. A window made after another one was destroyed may be given its
// address, so only the serial tells a new popup from the one it replaced.
inline uint64_t newest_window_serial() {
    const px_window_t* window = newest_window();
    return window ? window->serial : 0;
}

} // namespace test_support
