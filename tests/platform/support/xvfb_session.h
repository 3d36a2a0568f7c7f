// For tests that show real windows: an Xvfb server with the platform started on it and a second
// X connection that plays the user and the window system.
#pragma once

#include "platform/support/platform_test_support.h"
#include "support/xvfb.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace test_support {

// Presses and releases a key through XTEST on the peer connection.
inline void tap(Display* peer, KeySym key) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), False, CurrentTime);
    XSync(peer, False);
}

// Puts the named environment variables back as they were.
class environment_guard {
public:
    explicit environment_guard(std::vector<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~environment_guard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A top-level window by its title; 0 when there is none.
inline Window find_window(Display* display, const std::string& title) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The window system's close button: WM_DELETE_WINDOW sent to the window.
inline void send_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The platform on a private Xvfb server. Painting goes to a stand-in context until a test installs
// a renderer of its own.
class xvfb_session {
public:
    xvfb_session() : environment_({"DISPLAY", "CORVANE_PLATFORM", "CORVANE_SCALE"}) {}
    xvfb_session(const xvfb_session&) = delete;
    xvfb_session& operator=(const xvfb_session&) = delete;
    ~xvfb_session() {
        if (peer)
            XCloseDisplay(peer);
        px_shutdown();
        px_set_paint_hooks(px_paint_hooks{});
    }

    // False when the server or the platform did not start.
    bool start() {
        const std::optional<std::string> name = server_.start();
        if (!name)
            return false;
        display_name = *name;
        setenv("DISPLAY", display_name.c_str(), 1);
        unsetenv("CORVANE_PLATFORM");
        unsetenv("CORVANE_SCALE");
        if (!px_init("Corvane", "com.corvane"))
            return false;
        px_paint_hooks hooks;
        hooks.create_raster_context = [](const px_raster_target&, const rect&, double, int) {
            return fake_render_context();
        };
        px_set_paint_hooks(hooks);
        peer = XOpenDisplay(display_name.c_str());
        return peer != nullptr;
    }

    std::string display_name;
    Display* peer = nullptr;

private:
    xvfb_server server_;
    environment_guard environment_;
};

} // namespace test_support
