// The window under a screen point, for drags that cross windows.
#include "ui/window/impl/window_at_screen_point.h"

#include <vector>

#include "platform/px_placement.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

// Walks the list from the back, where a window goes when it gains focus, so overlapping client
// areas resolve to the window focused last. A window passed over hides nothing: the walk goes on
// to those behind it.
window_impl* window_at_screen_point(vec2 point, const px_window_t* skip) {
    const std::vector<window_impl*> windows = list_windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const px_window_t* native = (*it)->native_window();
        if (native == skip || !px_window_on_current_desktop(native))
            continue;
        const rect r = px_get_client_screen_rect(native);
        if (r.x0 <= point.x && point.x < r.x1 && r.y0 <= point.y && point.y < r.y1)
            return *it;
    }
    return nullptr;
}
