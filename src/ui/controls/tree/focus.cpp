// Focus queries and the focus notices a control and its listeners get.
#include "ui/controls/tree/focus.h"

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/window.h"

bool is_focused(const control& c) {
    const control* x = &c;
    for (; x->parent(); x = x->parent()) {
        if (x->parent()->focused_child() != x)
            return false;
    }
    ::window* w = x->window();
    return w && w->get_root_control() == x && w->has_focus();
}

bool is_focus_leaf(const control& c) {
    return is_focused(c) && !c.focused_child();
}

void chain_focus_lost(control& c) {
    if (control* child = c.focused_child())
        chain_focus_lost(*child);
    focus_lost(c);
}

void focus_gained(control& c) {
    c.on_focus_gained();
    c.for_each_listener([&](control_listener& l) { l.focus_gained(c); });
}

void focus_lost(control& c) {
    c.on_focus_lost();
    c.for_each_listener([&](control_listener& l) { l.focus_lost(c); });
}
