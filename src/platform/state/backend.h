// The window-system backend under the platform layer: X11 for people and the Xvfb tests, headless
// pixel buffers for the other tests. Everything above it (loop, window procedure, painting) is shared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/gl/egl_session.h"
#include "platform/px_dpi_mode.h"
#include "platform/px_window.h"
#include "platform/state/cursor_shape.h"
#include "platform/state/native_message.h"
#include "platform/state/xsettings.h"

struct px_window_t;
class px_drag_drop_data;

struct backend_monitor {
    pixel_rect bounds;
    pixel_rect work_area;
    double scale = 1.0;
};

// The window manager's frame around a client area, in pixels.
struct frame_extents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct backend_window_params {
    pixel_rect client; // on the screen
    std::string title;
    rgba8 background{0};
    uint32_t flags = 0; // px_create_window flags
    px_window_t* parent = nullptr;
    // The X visual an OpenGL window's config needs; 0: the usual one.
    uint32_t visual_id = 0;
};

class px_backend {
public:
    virtual ~px_backend() = default;

    virtual const char* name() const = 0;
    // Connects to the window system; false when it cannot.
    virtual bool open() = 0;
    // The descriptor the loop polls for window-system input; -1 when there is none.
    virtual int connection_fd() const { return -1; }
    // True when an event is waiting (reading what the connection has, without blocking).
    virtual bool has_pending_events() = 0;
    // Takes one event and hands it to the message sink; false when none was waiting.
    virtual bool dispatch_event() = 0;
    // Sends buffered requests before the loop sleeps.
    virtual void flush() {}

    // System or per monitor (v2); the system scale goes with it.
    virtual px_dpi_mode_t dpi_mode() = 0;
    virtual double system_scale() = 0;
    virtual std::vector<backend_monitor> monitors() = 0;
    // The pointer on the screen, in pixels.
    virtual vec2 pointer_position() = 0;
    virtual frame_extents extents() = 0;
    // The desktop's XSETTINGS (theme name, double-click time and distance); empty when none.
    virtual std::map<std::string, xsettings_value> desktop_settings() { return {}; }

    // Frame pacing: whether a compositor paces frames (pacing can start), the refresh period in
    // seconds, and whether a thread should wait for frames (false: ticks are driven by hand).
    virtual bool composition_enabled() = 0;
    virtual double refresh_period() = 0;
    virtual bool uses_pacing_thread() = 0;

    // create_window leaves the backend's data in window->native, owned through it, only when it
    // succeeds; destroy_window frees it. Every window is destroyed before the backend dies.
    virtual bool create_window(px_window_t* window, const backend_window_params& params) = 0;
    virtual void destroy_window(px_window_t* window) = 0;
    virtual void show_window(px_window_t* window, px_show_command command) = 0;
    // Moves the client origin and/or resizes the client area (pixels).
    virtual void place_window(px_window_t* window, std::optional<vec2> client_origin,
                              std::optional<vec2> client_size) = 0;
    virtual void activate_window(px_window_t* window) = 0;
    virtual bool is_maximized(px_window_t* window) = 0;
    virtual void set_title(px_window_t* window, const std::string& title) = 0;
    // The window has painted once: the window system need not clear it to its background any more.
    virtual void first_paint_done(px_window_t*) {}
    // Where OpenGL windows get their surfaces: the X connection, or none for surfaceless pbuffers whose
    // pixels are read back and presented.
    virtual gl_native_display gl_display() { return {}; }
    // The native window an OpenGL surface goes on; 0 when the window has none.
    virtual unsigned long gl_native_window(px_window_t*) { return 0; }
    // Copies the rectangles (client pixels) of a frame to the window.
    virtual void present(px_window_t* window, const uint32_t* pixels, int width, int height, int stride,
                         const std::vector<pixel_rect>& rects) = 0;

    // The cursor over the window's client area, and the pointer hidden while the user types.
    virtual void set_cursor(px_window_t*, cursor_shape) {}
    virtual void set_cursor_hidden(bool) {}
    // The pointer's input goes to the window until released.
    // exclusive: events over the program's other windows come here too.
    virtual void set_capture(px_window_t*, bool /*exclusive*/) {}
    virtual void release_capture() {}
    // A menu takes the pointer and the keyboard: every input event goes to the window until
    // released. False while the window system cannot grab yet (the window is not mapped).
    virtual bool grab_input(px_window_t*) { return true; }
    virtual void release_input_grab() {}
    // The menu bar takes that many pixels at the top of the frame: the client area keeps its width
    // and gives up the height, and the window hears its new client area at once.
    virtual void set_menu_bar_height(px_window_t* window, int height) = 0;
    // Full screen and the maximised state, through the window manager where one runs.
    virtual void set_full_screen(px_window_t*, bool) {}
    virtual void set_maximized(px_window_t*, bool) {}
    // Drops the window manager's frame (or gives it back) while the client area stays where it is
    // on the screen.
    virtual void set_undecorated(px_window_t*, bool) {}
    // Asks the window manager to draw the frame dark or light.
    virtual void set_dark_frame(px_window_t*, bool) {}
    // Hands a press on the caption or a resize band to the window manager: directions 0 to 7 size
    // from an edge or corner, 8 moves; the pointer is at screen_pointer (pixels).
    virtual void begin_move_resize(px_window_t*, int, vec2) {}
    // The window's icon for the window manager: premultiplied BGRA words, width x height.
    virtual void set_icon(px_window_t*, const uint32_t*, int, int) {}
    // Runs an outgoing drag of the data to its end: the effect the drop took (px_drop_effect_), within
    // allowed; none when it was cancelled or refused.
    virtual uint32_t run_drag(px_drag_drop_data&, uint32_t) { return 0; }
    // The modifier keys and buttons held now (px_mod_ flags); nothing when the system cannot tell.
    virtual std::optional<uint32_t> held_modifiers() { return std::nullopt; }
    // The input method drops the window's composition; it places its candidates at the caret
    // (client pixels).
    virtual void reset_input_context(px_window_t*) {}
    virtual void place_candidates(px_window_t*, pixel_rect) {}

    // Where the backend hands the native messages of a window: the window procedure, which start-up
    // installs, so that the backends sit below the layers that handle their messages. The sink
    // answers whether the handler consumed a key.
    // A plain function: one fixed entry into the window procedure.
    using message_sink = bool (*)(px_window_t* window, const native_message& message);
    void set_message_sink(message_sink sink) { sink_ = sink; }

protected:
    bool deliver(px_window_t* window, const native_message& message) {
        return sink_ && sink_(window, message);
    }
    // The window's maximised state, kept in `state`, is now `now`; a change reaches the window.
    void set_maximized_state(px_window_t* window, bool& state, bool now) {
        if (state == now)
            return;
        state = now;
        native_message message;
        message.kind = native_message_kind::maximized;
        message.maximized = now;
        deliver(window, message);
    }

private:
    message_sink sink_ = nullptr;
};

// The X11 backend, or none when Xlib cannot connect; the headless backend.
std::unique_ptr<px_backend> make_x11_backend();
std::unique_ptr<px_backend> make_headless_backend();
// CORVANE_PLATFORM is "headless" or no DISPLAY is set.
bool wants_headless_backend();
// Before px_init: the modifier keys held now, asked over a short connection of its own; none when
// the display cannot be reached.
std::optional<uint32_t> x11_held_modifiers_now();
