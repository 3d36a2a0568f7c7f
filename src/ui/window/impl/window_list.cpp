// The process-wide list of windows.
#include "ui/window/impl/window_list.h"

#include <algorithm>

#include "ui/window/impl/window_impl.h"

std::vector<window_impl*>& window_list() {
    // Never destroyed: the platform's exit handler destroys the remaining windows after static
    // objects may have gone.
    static auto* list = new std::vector<window_impl*>;
    return *list;
}

std::vector<window_impl*> list_windows() {
    std::vector<window_impl*> found;
    for (window_impl* w : window_list()) {
        if (w->native_window())
            found.push_back(w);
    }
    return found;
}

window_impl* find_window(const px_window_t* native) {
    if (!native)
        return nullptr;
    for (window_impl* w : window_list()) {
        if (w->native_window() == native)
            return w;
    }
    return nullptr;
}

void move_window_to_end(window_impl* w) {
    std::vector<window_impl*>& list = window_list();
    const auto found = std::find(list.begin(), list.end(), w);
    if (found == list.end())
        return;
    list.erase(found);
    list.push_back(w);
}
