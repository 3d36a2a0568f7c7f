// The native window's state as the title bar reads it.
#include "ui/widgets/title_bar/title_bar_window.h"

#include "platform/px_window.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

px_window_t* native_window_of(const control& c) {
    ::window* w = c.window();
    return w ? w->native_window() : nullptr;
}

// A control without a native window counts as not maximized; the null test comes first, so the
// platform call runs only on a real window.
bool window_is_maximized(const control& c) {
    px_window_t* native = native_window_of(c);
    return native && px_is_window_maximized(native);
}

bool window_is_full_screen(const control& c) {
    return px_window_is_full_screen(native_window_of(c));
}

// The missing window is tested here because its answer is true, the opposite of
// window_is_maximized: a control not yet in a window counts as resizable.
bool window_is_resizable(const control& c) {
    const px_window_t* native = native_window_of(c);
    return !native || px_window_is_resizable(native);
}

bool window_has_menu_bar(const control& c) {
    return px_window_has_menu_bar(native_window_of(c));
}
