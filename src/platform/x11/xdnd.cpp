// The drop-target side of XDND, and what both sides share.
#include "platform/x11/xdnd.h"

#include <algorithm>

#include "platform/drag/drop_effects.h"
#include "platform/drag/received_drag_data.h"
#include "platform/drag/uri_list.h"
#include "platform/px_drag.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_resources.h"

#include <X11/Xatom.h>

namespace {

// The protocol version we speak, and the oldest whose messages we understand.
constexpr long xdnd_version = 5;
constexpr long oldest_version = 3;
// The largest drop we read; bigger data would come in pieces (INCR), which drops do not use here.
constexpr long max_drop_bytes = 64L << 20;

} // namespace

xdnd::xdnd(Display* display, Window root, xdnd_hooks hooks)
    : display_(display), root_(root), hooks_(std::move(hooks)) {
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    a_aware_ = atom("XdndAware");
    a_proxy_ = atom("XdndProxy");
    a_enter_ = atom("XdndEnter");
    a_position_ = atom("XdndPosition");
    a_status_ = atom("XdndStatus");
    a_leave_ = atom("XdndLeave");
    a_drop_ = atom("XdndDrop");
    a_finished_ = atom("XdndFinished");
    a_selection_ = atom("XdndSelection");
    a_type_list_ = atom("XdndTypeList");
    a_copy_ = atom("XdndActionCopy");
    a_move_ = atom("XdndActionMove");
    a_ask_ = atom("XdndActionAsk");
    a_utf8_ = atom("UTF8_STRING");
    a_text_utf8_ = atom("text/plain;charset=utf-8");
    a_text_ = atom("text/plain");
    a_uri_list_ = atom("text/uri-list");
    a_targets_ = atom("TARGETS");
    a_property_ = atom("CORVANE_DROP");
    // InputOnly is enough for a window that holds selections and properties and draws nothing;
    // that class requires a border width and depth of 0.
    own_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
}

xdnd::~xdnd() {
    // update_cursor fills these on first use, so a slot may still be empty.
    for (Cursor cursor : cursors_) {
        if (cursor)
            XFreeCursor(display_, cursor);
    }
    if (own_)
        XDestroyWindow(display_, own_);
}

void xdnd::make_aware(Window frame) {
    // Xlib reads format 32 data as an array of longs, even where a long has 64 bits, so the value
    // must be Atom-sized and not a 32-bit integer.
    const Atom version = xdnd_version;
    XChangeProperty(display_, frame, a_aware_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

// Client messages are matched by type, then come the selection events, and last the grabbed input.
// That input is taken only during an outgoing drag and only when reported on the root window,
// where run_source makes its grabs. False leaves the event to the caller.
bool xdnd::handle(XEvent& event) {
    if (event.type == ClientMessage) {
        const XClientMessageEvent& message = event.xclient;
        const Atom type = message.message_type;
        if (type == a_enter_)
            on_enter(message);
        else if (type == a_position_)
            on_position(message);
        else if (type == a_leave_)
            on_leave(message);
        else if (type == a_drop_)
            on_drop(message);
        else if (type == a_status_)
            on_status(message);
        else if (type == a_finished_)
            on_finished(message);
        else
            return false;
        return true;
    }
    // A source that goes away mid-drag sends no leave. Others may want this event too.
    if (event.type == DestroyNotify && in_.source && event.xdestroywindow.window == in_.source) {
        // The window is gone, so its event mask must not be restored: with watching cleared,
        // end_incoming skips the XSelectInput that would name a dead window.
        in_.watching = false;
        end_incoming();
        return false;
    }
    if (event.type == SelectionNotify && event.xselection.selection == a_selection_ &&
        event.xselection.requestor == own_) {
        on_drop_data(event.xselection);
        return true;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.selection == a_selection_) {
        serve_request(event.xselectionrequest);
        return true;
    }
    if (!out_.active || event.xany.window != root_)
        return false;
    switch (event.type) {
    case MotionNotify:
        source_motion(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
        return true;
    case ButtonRelease:
        // Only the button that carries the drag can drop. Other buttons are swallowed, so they act
        // on nothing while the drag runs.
        if (event.xbutton.button == Button1)
            source_release(event.xbutton.time);
        return true;
    case ButtonPress:
        return true;
    case KeyPress:
    case KeyRelease:
        source_key(event.xkey);
        return true;
    default:
        return false;
    }
}

// The event is delivered to one window and names another in its window field. The two differ when
// a drop target has a proxy: the proxy receives the message but must learn which window is meant.
void xdnd::send(Window to, Window window, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, to, False, NoEventMask, &event);
    XFlush(display_);
}

// The drag messages carry no key state: the keys held now stand in for it.
uint32_t xdnd::held_modifiers() {
    Window root_return, child;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // Fails when the pointer is on another screen; no modifiers are reported then.
    if (!XQueryPointer(display_, root_, &root_return, &child, &root_x, &root_y, &x, &y, &mask))
        return 0;
    return x11_modifiers(mask);
}

// A move may also be taken as a copy; asking leaves both to the target.
uint32_t xdnd::effects_of_action(Atom action) const {
    if (action == a_copy_)
        return px_drop_effect_copy;
    if (action == a_move_ || action == a_ask_)
        return px_drop_effect_copy | px_drop_effect_move;
    return px_drop_effect_none;
}

// Expects a single effect. Copy and move combined match neither test and give None, as no effect
// does.
Atom xdnd::action_of_effect(uint32_t effect) const {
    if (effect == px_drop_effect_move)
        return a_move_;
    if (effect == px_drop_effect_copy)
        return a_copy_;
    return None;
}

// --- Target ---

void xdnd::on_enter(const XClientMessageEvent& message) {
    // The top byte of l[1] is the source's version and bit 0 says that it offers more than three
    // types: 0x05000001 is version 5 with a type list to read.
    const long version = (message.data.l[1] >> 24) & 0xFF;
    if (version < oldest_version)
        return;
    // A drag whose leave never came is closed first, which also restores the event mask on the old
    // source before in_.source is overwritten.
    end_incoming();
    in_.source = Window(message.data.l[0]);
    in_.target = message.window;
    watch_source();
    std::vector<Atom> offered;
    if (message.data.l[1] & 1) {
        // The length counts 32-bit units, so at most 1024 types are read. Format 32 items arrive
        // as longs, which is why the data can be read as Atoms.
        const x_property list = read_x_property(display_, in_.source, a_type_list_, 1024, XA_ATOM);
        if (list.data && list.format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(list.data.get());
            offered.assign(atoms, atoms + list.count);
        }
    } else {
        // Without a list the message itself holds up to three types in l[2] to l[4], with zero in
        // unused places.
        for (int i = 2; i < 5; ++i) {
            if (message.data.l[i])
                offered.push_back(Atom(message.data.l[i]));
        }
    }
    const auto has = [&offered](Atom type) {
        return std::find(offered.begin(), offered.end(), type) != offered.end();
    };
    // A file list wins over text: file managers offer the paths as text too.
    in_.uris = has(a_uri_list_);
    // Listed by preference: the first type that is offered is kept and later matches do not
    // replace it.
    for (Atom type : {a_utf8_, a_text_utf8_, a_text_}) {
        if (!in_.text_type && has(type))
            in_.text_type = type;
    }
    in_.text = in_.text_type != None && !in_.uris;
    std::vector<std::string> types;
    if (in_.text)
        types.push_back("text/plain");
    // Files, and drags with nothing usable, begin the session with no types; files are handled
    // outside it. The effects start at 0 because the enter message carries none: each position
    // sets them.
    session_.begin(std::move(types), 0);
}

void xdnd::on_position(const XClientMessageEvent& message) {
    // Messages from anyone but the current source are dropped. So are positions after the drop,
    // since on_drop_data still needs the window, point and effects that the drop was made with.
    if (Window(message.data.l[0]) != in_.source || !in_.source || in_.waiting_data)
        return;
    in_.target = message.window;
    px_window_t* window = hooks_.find(message.window);
    // Both root coordinates share one value, x in the upper 16 bits: 19661000 is 300 * 65536 +
    // 200, so x is 300 and y is 200.
    const int root_x = int((message.data.l[2] >> 16) & 0xFFFF);
    const int root_y = int(message.data.l[2] & 0xFFFF);
    int x = 0, y = 0;
    Window child;
    if (window)
        XTranslateCoordinates(display_, root_, hooks_.client_of(window), root_x, root_y, &x, &y, &child);
    in_.window = window;
    in_.client = {double(x), double(y)};
    in_.source_effects = effects_of_action(Atom(message.data.l[4]));
    const uint32_t modifiers = held_modifiers();
    uint32_t effect = px_drop_effect_none;
    if (in_.uris) {
        // Files are only ever copied: a move would have the source delete them.
        effect = incoming_allowed_effects(in_.source_effects, modifiers) & px_drop_effect_copy;
    } else {
        session_.set_source_effects(in_.source_effects);
        effect = session_.position(window, window ? px_pixel_to_dip(window, x, y) : vec2{}, modifiers);
    }
    // Kept as well as sent, because on_drop goes by the last answer the source was given. A
    // position over none of our windows is always refused.
    in_.reported = window ? effect : px_drop_effect_none;
    send_status(in_.reported);
}

void xdnd::on_leave(const XClientMessageEvent& message) {
    if (Window(message.data.l[0]) != in_.source || !in_.source)
        return;
    end_incoming();
}

void xdnd::on_drop(const XClientMessageEvent& message) {
    if (Window(message.data.l[0]) != in_.source || !in_.source || in_.waiting_data)
        return;
    // The last answer was a refusal, or the window has closed since. The source is still told that
    // the drop is finished, so that it need not wait for an answer.
    if (!in_.reported || !px_window_alive(in_.window)) {
        send_finished(px_drop_effect_none);
        end_incoming();
        return;
    }
    in_.drop_modifiers = held_modifiers();
    // From here on_drop_data accepts the answer, while further positions and drops are ignored
    // until it arrives.
    in_.waiting_data = true;
    const Time time = Time(message.data.l[2]);
    // Anything left in the property goes first, so that what is read later belongs to this
    // request.
    XDeleteProperty(display_, own_, a_property_);
    XConvertSelection(display_, a_selection_, in_.uris ? a_uri_list_ : in_.text_type, a_property_, own_,
                      time);
    XFlush(display_);
}

void xdnd::on_drop_data(const XSelectionEvent& event) {
    if (!in_.waiting_data)
        return;
    // Cleared before the work, so a second SelectionNotify for the same drop does nothing.
    in_.waiting_data = false;
    std::string bytes;
    bool received = false;
    if (event.property != None) {
        // XGetWindowProperty takes its length in 4-byte units: 67108864 bytes become 16777216
        // units. A property of None means the source refused the conversion, and the drop then
        // ends with no effect.
        const x_property value =
            read_x_property(display_, own_, event.property, max_drop_bytes / 4, AnyPropertyType);
        XDeleteProperty(display_, own_, event.property);
        // Data cut short by the size limit is refused, never delivered in part.
        if (value.data && value.format == 8 && !value.remaining) {
            bytes.assign(reinterpret_cast<const char*>(value.data.get()), value.count);
            received = true;
        }
    }
    px_window_t* window = in_.window;
    uint32_t effect = px_drop_effect_none;
    if (received && in_.uris && px_window_alive(window)) {
        // A list with any entry we refuse delivers nothing.
        if (std::optional<std::vector<std::string>> paths = local_paths_of_uri_list(bytes)) {
            native_message drop;
            drop.kind = native_message_kind::drop_files;
            drop.client = in_.client;
            drop.paths = std::move(*paths);
            hooks_.deliver(window, drop);
            effect = px_drop_effect_copy;
        }
    } else if (received && in_.text) {
        // The effects are worked out from the modifiers saved at the drop, as the keys may have
        // changed while the data travelled.
        received_drag_data data(std::move(bytes),
                                incoming_allowed_effects(in_.source_effects, in_.drop_modifiers));
        effect = session_.drop(&data, in_.drop_modifiers);
    }
    // Must come before end_incoming, which clears the source and target that this message is
    // addressed with.
    send_finished(effect);
    end_incoming();
}

void xdnd::send_status(uint32_t effect) {
    // Bit 1: send positions everywhere, since controls under the pointer decide.
    send(in_.source, in_.source, a_status_, long(in_.target), (effect ? 1 : 0) | 2, 0, 0,
         long(action_of_effect(effect)));
}

// Ends the exchange for the source: no effect goes out as flag 0 with action None, a copy as flag
// 1 with the copy action.
void xdnd::send_finished(uint32_t effect) {
    send(in_.source, in_.source, a_finished_, long(in_.target), effect ? 1 : 0,
         long(action_of_effect(effect)), 0, 0);
}

// Adds the source's destruction to what this connection hears of it, keeping the mask it had (the
// source may be one of our own windows).
void xdnd::watch_source() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, in_.source, &attributes))
        return;
    // Destruction is already reported for this window, so nothing is changed and end_incoming has
    // nothing to restore.
    if (attributes.your_event_mask & StructureNotifyMask)
        return;
    in_.watching = true;
    in_.source_mask = attributes.your_event_mask;
    XSelectInput(display_, in_.source, in_.source_mask | StructureNotifyMask);
}

// Can be called with no drag under way: watching is then false and no window is touched. The mask
// has to be restored before in_ is reset, since the reset forgets both the source and its mask.
void xdnd::end_incoming() {
    if (in_.watching)
        XSelectInput(display_, in_.source, in_.source_mask);
    session_.leave();
    in_ = incoming{};
}
