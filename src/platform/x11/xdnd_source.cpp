// The source side of XDND: px_start_drag's drag loop with the pointer and keyboard grabbed.
#include <algorithm>

#include "platform/drag/drop_effects.h"
#include "platform/px_drag.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/x11/x11_resources.h"
#include "platform/x11/xdnd.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

// Runs an outgoing text drag: run_source takes the selection and the grabs, then stays in a nested
// loop while events passed in by xdnd::handle advance out_. Motion finds the window under the
// pointer and sends enter, position and leave; its status replies say whether a drop is accepted.
// A release over an accepting target sends the drop, and serve_request hands over the text.
// finish_source ends the loop after the target's answer, a refused release, Escape or the timeout.
// out_ describes one drag and is reset before and after it.
constexpr int finish_wait_ms = 5000;

// The XdndAware window at a screen point (searching down from the top-level), the window its
// messages go to (its proxy, when it names a proxy that names itself) and the version it speaks.
struct drop_window {
    Window target = 0;
    Window send_to = 0;
    int version = 0;
};

Window valid_proxy(Display* display, Window window, Atom proxy_atom) {
    const x_property proxy = read_x_property(display, window, proxy_atom, 1, XA_WINDOW);
    if (!proxy.data || proxy.format != 32 || proxy.count != 1)
        return 0;
    const Window named = Window(*reinterpret_cast<const long*>(proxy.data.get()));
    // A proxy id may be stale and by now belong to some other window. That window would not name
    // itself in this property, so it is not taken for a proxy.
    const x_property again = read_x_property(display, named, proxy_atom, 1, XA_WINDOW);
    if (!again.data || again.format != 32 || again.count != 1 ||
        Window(*reinterpret_cast<const long*>(again.data.get())) != named)
        return 0;
    return named;
}

drop_window find_drop_window(Display* display, Window root, int x, int y, Atom aware_atom, Atom proxy_atom) {
    Window parent = root;
    // Each turn goes one level down, to the child under the point, and the first aware window
    // wins. With a window manager's unaware frame around an aware client, the first turn finds the
    // frame and the second returns the client. Sixteen levels bound the search.
    for (int depth = 0; depth < 16; ++depth) {
        Window child = 0;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display, root, parent, x, y, &cx, &cy, &child) || !child)
            return {};
        const Window proxy = valid_proxy(display, child, proxy_atom);
        const x_property aware = read_x_property(display, proxy ? proxy : child, aware_atom, 1, XA_ATOM);
        if (aware.data && aware.format == 32 && aware.count == 1) {
            const int version = int(*reinterpret_cast<const long*>(aware.data.get()));
            // The lower of both versions is spoken: a target announcing 4 gets 4, one announcing 6
            // gets 5.
            return {child, proxy ? proxy : child, std::min(version, 5)};
        }
        parent = child;
    }
    return {};
}

} // namespace

uint32_t xdnd::run_source(px_drag_drop_data& data, uint32_t allowed) {
    // out_ holds a single drag, so one started from inside the nested loop is refused.
    if (out_.active)
        return px_drop_effect_none;
    const std::vector<substring> types = data.types();
    if (std::find(types.begin(), types.end(), substring("text/plain")) == types.end())
        return px_drop_effect_none;
    XSetSelectionOwner(display_, a_selection_, own_, CurrentTime);
    // XSetSelectionOwner does not report failure, so the owner is asked for. Without the selection
    // a target could not fetch the text.
    if (XGetSelectionOwner(display_, a_selection_) != own_)
        return px_drop_effect_none;
    const Atom offered[3] = {a_utf8_, a_text_utf8_, a_text_};
    XChangeProperty(display_, own_, a_type_list_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 3);
    out_ = outgoing{};
    out_.data = &data;
    out_.allowed = allowed;
    // Must precede the grab, which takes out_.cursor. As active is still false, this only loads
    // and records the cursor.
    update_cursor();
    if (XGrabPointer(display_, root_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, out_.cursor, CurrentTime) != GrabSuccess) {
        XSetSelectionOwner(display_, a_selection_, None, CurrentTime);
        return px_drop_effect_none;
    }
    XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    out_.active = true;

    Window root_return, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, root_, &root_return, &child, &x, &y, &wx, &wy, &mask);
    // Stands in for a first motion event, so a target under a pointer at rest is entered at once.
    source_motion(x, y, CurrentTime);
    // The button may have come up before the grab.
    if (!(mask & Button1Mask))
        source_release(CurrentTime);
    px_run_nested_loop([this] { return out_.done; });
    // The loop returned with the drag still open: the target is told that it is over.
    if (!out_.done)
        leave_target();

    XUngrabPointer(display_, CurrentTime);
    XUngrabKeyboard(display_, CurrentTime);
    XSetSelectionOwner(display_, a_selection_, None, CurrentTime);
    XFlush(display_);
    if (out_.timeout)
        px_cancel_timeout(out_.timeout);
    // A target may answer with an effect that was not allowed: a move where only copy was allowed
    // becomes no effect.
    const uint32_t result = out_.result & allowed;
    out_ = outgoing{};
    return result;
}

void xdnd::source_motion(int x, int y, Time time) {
    // After the drop the target must stay the same, because on_finished matches the answer against
    // it.
    if (out_.dropped || out_.done)
        return;
    out_.x = x;
    out_.y = y;
    out_.time = time;
    const drop_window found = find_drop_window(display_, root_, x, y, a_aware_, a_proxy_);
    if (found.target != out_.target) {
        // Has to run before the new target is stored: it sends the leave to the old one and clears
        // the status that the old one gave.
        leave_target();
        out_.target = found.target;
        out_.send_to = found.send_to;
        out_.version = found.version;
        if (out_.target && out_.version >= 3) {
            // Version 5 goes out as 0x05000000. Bit 0 stays clear because the three text types fit
            // in the message itself.
            send(out_.send_to, out_.target, a_enter_, long(own_), long(out_.version) << 24, long(a_utf8_),
                 long(a_text_utf8_), long(a_text_));
        } else {
            out_.target = 0;
        }
    }
    if (out_.target)
        send_position();
    update_cursor();
}

// A target answers each position with a status; the next position waits for it.
void xdnd::send_position() {
    if (out_.status_pending) {
        out_.position_pending = true;
        return;
    }
    // One position is in flight at a time. If the pointer passes 10, 20 and 30 while a status is
    // awaited, on_status sends a single position with the latest point, 30, since out_.x and
    // out_.y are overwritten by each motion.
    out_.status_pending = true;
    out_.position_pending = false;
    const uint32_t effect = requested_drag_effect(out_.allowed, held_modifiers());
    send(out_.send_to, out_.target, a_position_, long(own_), 0, (long(out_.x) << 16) | (out_.y & 0xFFFF),
         long(out_.time), long(action_of_effect(effect)));
}

// With no target it sends nothing and only clears the state, so callers need not check first.
void xdnd::leave_target() {
    if (out_.target)
        send(out_.send_to, out_.target, a_leave_, long(own_), 0, 0, 0, 0);
    out_.target = 0;
    out_.send_to = 0;
    out_.status_pending = false;
    out_.position_pending = false;
    out_.accepted = false;
    out_.action = None;
}

void xdnd::source_release(Time time) {
    if (out_.dropped || out_.done)
        return;
    // A target that has not answered yet counts as refusing, so a release right after the enter
    // ends the drag without a drop.
    if (!out_.target || !out_.accepted) {
        leave_target();
        finish_source(px_drop_effect_none);
        return;
    }
    // From here motion, keys, further releases and status messages are ignored; only the target's
    // finished message or the timeout ends the drag.
    out_.dropped = true;
    send(out_.send_to, out_.target, a_drop_, long(own_), 0, long(time), 0, 0);
    // A target that never answers must not keep the drag loop running.
    out_.timeout = px_set_cancellable_timeout(
        [this] {
            if (out_.active && out_.dropped && !out_.done)
                finish_source(px_drop_effect_none);
        },
        finish_wait_ms);
}

void xdnd::source_key(XKeyEvent& key) {
    if (out_.dropped || out_.done)
        return;
    const KeySym keysym = XLookupKeysym(&key, 0);
    if (key.type == KeyPress && keysym == XK_Escape) {
        leave_target();
        finish_source(px_drop_effect_none);
        return;
    }
    const bool modifier =
        keysym == XK_Control_L || keysym == XK_Control_R || keysym == XK_Shift_L || keysym == XK_Shift_R;
    // These keys can change the requested effect while the pointer rests, so the target is asked
    // again without waiting for a motion.
    if (modifier && out_.target)
        send_position();
}

void xdnd::on_status(const XClientMessageEvent& message) {
    // A late status from a window the pointer has left is ignored. Once dropped, the last status
    // must not change either, as on_finished relies on it for targets below version 5.
    if (!out_.active || out_.dropped || Window(message.data.l[0]) != out_.target)
        return;
    out_.status_pending = false;
    out_.accepted = message.data.l[1] & 1;
    out_.action = out_.accepted ? Atom(message.data.l[4]) : None;
    update_cursor();
    if (out_.position_pending)
        send_position();
}

void xdnd::on_finished(const XClientMessageEvent& message) {
    if (!out_.active || !out_.dropped || Window(message.data.l[0]) != out_.target)
        return;
    // Older targets say nothing here: their last status stands.
    const bool accepted = out_.version >= 5 ? (message.data.l[1] & 1) : out_.accepted;
    const Atom action = out_.version >= 5 ? Atom(message.data.l[2]) : out_.action;
    // An accepted drop with an action other than move or copy counts as no effect.
    uint32_t effect = px_drop_effect_none;
    if (accepted && action == a_move_)
        effect = px_drop_effect_move;
    else if (accepted && action == a_copy_)
        effect = px_drop_effect_copy;
    finish_source(effect);
}

// Only marks the end, as it is called from event handlers inside the nested loop. The loop's
// condition then sees done, and run_source releases the grabs and the selection.
void xdnd::finish_source(uint32_t effect) {
    out_.done = true;
    out_.result = effect;
}

void xdnd::serve_request(const XSelectionRequestEvent& request) {
    XEvent reply = selection_refusal(request);
    // Old clients may leave the property empty; by convention the target's name is then used as
    // the property.
    const Atom property = request.property ? request.property : request.target;
    if (out_.active && request.owner == own_) {
        if (request.target == a_targets_) {
            const Atom targets[4] = {a_targets_, a_utf8_, a_text_utf8_, a_text_};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            reply.xselection.property = property;
        } else if (request.target == a_utf8_ || request.target == a_text_utf8_ || request.target == a_text_) {
            std::string text;
            // Larger data would need a transfer in pieces: the drop is refused instead.
            long limit = XExtendedMaxRequestSize(display_);
            // Zero means the server has no extended requests. Both limits count 4-byte units:
            // 65535 gives 262140 bytes, so text must stay below 261116 after the 1024 held back.
            if (!limit)
                limit = XMaxRequestSize(display_);
            if (out_.data->get_data("text/plain", text) && long(text.size()) < limit * 4 - 1024) {
                XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                reply.xselection.property = property;
            }
        }
    }
    // The requestor reads the property when this arrives, so it is sent after the data is written.
    // A refusal is sent too, or the requestor would wait for an answer.
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
}

// The cursor says what a drop here would do.
void xdnd::update_cursor() {
    // Slot 0 is no drop, 1 is move, and 2 serves every other accepted action.
    const int kind = !out_.target || !out_.accepted ? 0 : out_.action == a_move_ ? 1 : 2;
    if (!cursors_[kind]) {
        static const char* const names[3] = {"no-drop", "dnd-move", "dnd-copy"};
        static const unsigned int fallback[3] = {XC_X_cursor, XC_fleur, XC_plus};
        cursors_[kind] = XcursorLibraryLoadCursor(display_, names[kind]);
        // The cursor theme may lack this name; the standard cursor font then supplies a shape.
        if (!cursors_[kind])
            cursors_[kind] = XCreateFontCursor(display_, fallback[kind]);
    }
    // This runs on each motion, so an unchanged cursor costs no request to the server.
    if (out_.cursor == cursors_[kind])
        return;
    out_.cursor = cursors_[kind];
    if (out_.active)
        XChangeActivePointerGrab(display_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 out_.cursor, CurrentTime);
}
