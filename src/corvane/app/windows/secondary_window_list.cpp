/*
 * Tracks secondary windows by their root controls, so that a new theme reaches them until they are
 * destroyed.
 */
#include "corvane/app/windows/secondary_window_list.h"

#include <algorithm>

#include "ui/controls/tree/control.h"

void secondary_window_list::add(window& w) {
    w.set_handler(this);
    controls_.push_back(w.get_root_control());
}

void secondary_window_list::window_destroyed(window& w) {
    // The match needs the control to still name its window at this point.
    auto it =
        std::find_if(controls_.begin(), controls_.end(), [&](control* c) { return c && c->window() == &w; });
    if (it != controls_.end())
        controls_.erase(it);
}

void secondary_window_list::set_theme(theme* t) {
    for (control* c : controls_)
        if (c)
            c->set_theme(t);
}
