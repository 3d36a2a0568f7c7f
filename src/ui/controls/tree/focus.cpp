// Focus queries and the focus notices a control and its listeners get.
#include "ui/controls/tree/focus.h"

#include <vector>

#include "platform/px_input.h"

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/window.h"

namespace {

// Never null, since the setter turns null into px_set_focus; focus() therefore calls it without a
// check.
native_focus_hook installed_focus_hook = px_set_focus;

} // namespace

void set_native_focus_hook(native_focus_hook hook) {
    installed_focus_hook = hook ? hook : px_set_focus;
}

bool is_focused(const control& c) {
    const control* x = &c;
    // Climbs until x has no parent, failing at the first link that points elsewhere. The x left
    // over is the root, which the window test below relies on.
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

// The order matters: links are moved first, then losers are told, then gainers, and the native
// focus comes last. Handlers thus find the new links already in place.
void focus(control& c, control* stop) {
    control_list lost;
    control* highest_changed = nullptr;
    control* below = &c;
    for (control* ancestor = c.parent(); ancestor; below = ancestor, ancestor = ancestor->parent()) {
        if (ancestor->focused_child() != below) {
            // Must be asked before the link is overwritten, because is_focused reads that same
            // link.
            if (control* old = ancestor->focused_child(); old && is_focused(*old))
                lost.emplace_back(old);
            ancestor->set_focused_child(below);
            highest_changed = ancestor;
        }
        if (ancestor == stop)
            break;
    }
    ::window* w = c.window();
    if (!lost.empty()) {
        if (!stop && w)
            w->reset_key_sequence();
        for (const SP<control>& old : lost)
            chain_focus_lost(*old);
    }
    // Gains are announced only if the chain really has the focus now. When no link moved,
    // highest_changed is null and the loop tells no one, so focusing the same control again is
    // silent.
    if ((!stop && is_focused(c)) || (highest_changed && is_focused(*highest_changed))) {
        for (control* x = highest_changed; x; x = x->focused_child())
            focus_gained(*x);
    }
    if (stop || !w)
        return;
    if (px_window_t* native = w->native_window(); native && !w->has_focus())
        installed_focus_hook(native);
}

void focus_as_leaf(control& c, control* stop) {
    if (is_focused(c)) {
        if (control* child = c.focused_child()) {
            // The descendants are told while their links still stand; only then is the link cut.
            chain_focus_lost(*child);
            c.set_focused_child(nullptr);
        }
    }
    focus(c, stop);
}
