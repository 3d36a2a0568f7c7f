// Drag and drop with other X clients and between our own windows (XDND version 5): every window is a
// drop target, and px_start_drag drags text out. Only X11 backend files include this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/drag/drop_session.h"
#include "platform/state/native_message.h"

#include <X11/Xlib.h>

struct px_window_t;
class px_drag_drop_data;

// What the drag code needs of the backend.
// Functions, not a listener: each is one independent question the backend answers, and tests
// answer them with lambdas.
struct xdnd_hooks {
    // Our window with this frame or client window; none for others.
    std::function<px_window_t*(Window)> find;
    std::function<Window(px_window_t*)> client_of;
    // Hands a message to the window procedure.
    std::function<void(px_window_t*, const native_message&)> deliver;
};

class xdnd {
public:
    xdnd(Display* display, Window root, xdnd_hooks hooks);
    ~xdnd();
    xdnd(const xdnd&) = delete;
    xdnd& operator=(const xdnd&) = delete;

    // Announces a top-level window as a drop target.
    void make_aware(Window frame);
    // Takes the drag protocol's events (and, during an outgoing drag, the grabbed input); true when
    // the event was one of them.
    bool handle(XEvent& event);
    // An outgoing drag until the drop or its cancellation: the effect the drop took.
    uint32_t run_source(px_drag_drop_data& data, uint32_t allowed);

private:
    // Target side.
    void on_enter(const XClientMessageEvent& message);
    void on_position(const XClientMessageEvent& message);
    void on_leave(const XClientMessageEvent& message);
    void on_drop(const XClientMessageEvent& message);
    void on_drop_data(const XSelectionEvent& event);
    void send_status(uint32_t effect);
    void send_finished(uint32_t effect);
    void watch_source();
    void end_incoming();
    // Source side.
    void source_motion(int x, int y, Time time);
    void source_release(Time time);
    void source_key(XKeyEvent& key);
    void on_status(const XClientMessageEvent& message);
    void on_finished(const XClientMessageEvent& message);
    void serve_request(const XSelectionRequestEvent& request);
    void send_position();
    void leave_target();
    void finish_source(uint32_t effect);
    void update_cursor();
    // Shared.
    void send(Window to, Window window, Atom type, long l0, long l1, long l2, long l3, long l4);
    uint32_t held_modifiers();
    uint32_t effects_of_action(Atom action) const;
    Atom action_of_effect(uint32_t effect) const;

    Display* display_;
    Window root_;
    xdnd_hooks hooks_;
    // Owns XdndSelection for outgoing drags and receives the data of incoming drops.
    Window own_ = 0;
    Atom a_aware_, a_proxy_, a_enter_, a_position_, a_status_, a_leave_, a_drop_, a_finished_, a_selection_,
        a_type_list_, a_copy_, a_move_, a_ask_, a_utf8_, a_text_utf8_, a_text_, a_uri_list_, a_targets_,
        a_property_;

    // The incoming drag.
    struct incoming {
        Window source = 0;
        Window target = 0; // the window the source addresses
        bool text = false;
        Atom text_type = None;
        bool uris = false;
        uint32_t source_effects = 0;
        uint32_t reported = 0;
        vec2 client; // last position, client pixels
        px_window_t* window = nullptr;
        bool waiting_data = false;
        uint32_t drop_modifiers = 0;
        // The source's event mask before we asked to hear of its end; restored when the drag ends.
        bool watching = false;
        long source_mask = 0;
    } in_;
    drop_session session_;

    // The outgoing drag.
    struct outgoing {
        bool active = false;
        px_drag_drop_data* data = nullptr;
        uint32_t allowed = 0;
        Window target = 0;  // the XdndAware window under the pointer
        Window send_to = 0; // its proxy, or itself
        int version = 0;
        bool status_pending = false;
        bool position_pending = false;
        bool accepted = false;
        Atom action = None;
        int x = 0;
        int y = 0;
        Time time = CurrentTime;
        bool dropped = false;
        bool done = false;
        uint32_t result = 0;
        Cursor cursor = None;
        SP<ref_counted> timeout;
    } out_;
    Cursor cursors_[3] = {};
};
