// Keyboard focus navigation.
#include "ui/controls/tree/focus_navigation.h"

#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"

namespace {

// A control can be visible itself and still sit inside a hidden ancestor, so the whole way up is
// tested.
bool visible_up_to_root(const control& c) {
    for (const control* x = &c; x; x = x->parent()) {
        if (!x->visible())
            return false;
    }
    return true;
}

bool completion_list_open(control& c) {
    context_rule query;
    query.key = "auto_complete_visible";
    query.op = context_operator::equal;
    query.operand = value(true);
    // Starts at c and follows the focused children down; one control answering true is enough.
    for (control* x = &c; x; x = x->focused_child()) {
        if (x->query_context(query))
            return true;
    }
    return false;
}

} // namespace

// Each entry is tried at most once: hidden candidates never swallow the key, and when none can take
// the focus the key goes on to the focused control, as with a single focusable one.
bool control::focus_next(bool forward, control** out) {
    control_list list;
    collect_focusable(list);
    const int count = int(list.size());
    // With fewer than two entries there is nowhere to move to.
    if (count < 2)
        return false;
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i) {
        if (is_focused(*list[size_t(i)]))
            current = i;
    }
    // If one entry has the focus, only the others are tried, so the search never comes back round
    // to it.
    const int candidates = current < 0 ? count : count - 1;
    for (int tried = 0; tried < candidates; ++tried) {
        // Adding count keeps the remainder from going negative: going back from 0 of 4 gives (0 +
        // 3) % 4 = 3. With nothing focused, the first try is entry 0 in either direction.
        const int next = current < 0 ? 0 : forward ? (current + 1) % count : (current + count - 1) % count;
        control& candidate = *list[size_t(next)];
        if (visible_up_to_root(candidate)) {
            focus(candidate, nullptr);
            if (out)
                *out = &candidate;
            return true;
        }
        // Steps on from the hidden candidate, in the same direction.
        current = next;
    }
    return false;
}

bool handle_tab_navigation(control& c, const px_event_t& event, control** out) {
    // A modifier other than Shift leaves the event to others.
    if (event.kind != px_event_key || event.key.key_code != px_key_tab ||
        (event.key.modifiers & ~px_mod_shift) != 0)
        return false;
    if (completion_list_open(c))
        return false;
    // The key-up is used up without moving the focus, so one press moves it once.
    if (!event.key.down)
        return true;
    return c.focus_next((event.key.modifiers & px_mod_shift) == 0, out);
}
