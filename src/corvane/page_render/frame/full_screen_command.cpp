// Switching a page's window in and out of full screen.
#include "corvane/page_render/frame/full_screen_command.h"

#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

namespace {

// Null when there is no owner, when the owner is in no window, or when that window has no native
// one. Both callers below accept null.
px_window_t* native_of_owner(const control* owner) {
    ::window* w = owner ? owner->window() : nullptr;
    return w ? w->native_window() : nullptr;
}

} // namespace

const char* full_screen_command::caption(const value&, inline_buffer*) const {
    px_window_t* native = native_of_owner(owner_);
    return native && px_window_is_full_screen(native) ? "Exit Full Screen" : "Enter Full Screen";
}

// Asks the window for its state at this moment instead of trusting the last caption, so the switch
// is right even if full screen was changed in another way.
void full_screen_command::run(const value&) {
    if (px_window_t* native = native_of_owner(owner_))
        px_set_full_screen(native, !px_window_is_full_screen(native));
}
