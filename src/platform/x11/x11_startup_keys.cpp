// The modifier keys held while the program starts, before the platform layer has a connection.
#include "platform/state/backend.h"

#include "platform/px_event.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Opens a short connection of its own, reads which keys are down and folds left and right keys
// into one modifier bit each. Without a display it returns nullopt, unlike 0, which means no
// modifier is held.
std::optional<uint32_t> x11_held_modifiers_now() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const auto down = [&](KeySym keysym) {
        // One bit per keycode: 50 is byte 6, bit 2. Keycode 0 means no key has this keysym.
        const KeyCode code = XKeysymToKeycode(display, keysym);
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    uint32_t held = 0;
    if (down(XK_Shift_L) || down(XK_Shift_R))
        held |= px_mod_shift;
    if (down(XK_Control_L) || down(XK_Control_R))
        held |= px_mod_ctrl;
    if (down(XK_Alt_L) || down(XK_Alt_R))
        held |= px_mod_alt;
    if (down(XK_Super_L) || down(XK_Super_R))
        held |= px_mod_super;
    XCloseDisplay(display);
    return held;
}
