// A tool tip on a private Xvfb server: the pointer rests on a control, and its tip shows in an
// override-redirect window of the tool-tip type just below the control.
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "support/loop_pump.h"
#include "ui/window/support/window_test_support.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// Drives a tool tip from hover to click and checks the result from the X server's side. The root
// holds a control that offers a tip everywhere inside its bounds, and the tip has a fixed size, so
// the expected geometry is exact. XTest moves the pointer, the message loop is pumped until a
// viewable window of the tool-tip type turns up among the root window's children, and its
// attributes and position are then read. The window must be drawn and focused before the pointer
// moves.
class sized_tip : public control {
public:
    measure_result measure(vec2) override {
        measure_result r;
        r.preferred = {80, 20};
        return r;
    }
};

class tip_owner : public control {
public:
    bool has_tool_tip(vec2) override { return true; }
    SP<control> create_tool_tip(vec2, rect&) override { return make_sp<sized_tip>(); }
};

// Counts its paints: the window is on the screen once it drew.
class drawn_root : public control {
public:
    int draws = 0;
    void draw(px_render_context&, rect) override { ++draws; }
};

// The name of the window's _NET_WM_WINDOW_TYPE, or "".
std::string window_type(Display* display, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // Reads at most one 32-bit unit of the property. Xlib hands format 32 data back as an array of
    // longs, which is why it can be read as an Atom. A window without the property still gives
    // Success, but with a count of 0, so the name stays empty.
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        char* text = XGetAtomName(display, *reinterpret_cast<Atom*>(data));
        name = text;
        XFree(text);
    }
    // Freed outside the check above, because Xlib can return a buffer even when the count is not
    // 1.
    if (data)
        XFree(data);
    return name;
}

// A mapped top-level window of the tool-tip type; 0 when there is none.
Window find_tool_tip(Display* display) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists direct children of the root only. An override-redirect window is not reparented by a
    // window manager, so a tip is found at this level.
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            window_type(display, children[i]) == "_NET_WM_WINDOW_TYPE_TOOLTIP")
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

TEST(xvfb_tool_tip_window, a_resting_pointer_shows_an_override_redirect_tool_tip) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // Outlives the platform, which destroys what is left open when it stops.
    recording_owner owner;
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    default_window_factory factory(nullptr, nullptr, nullptr);
    SP<drawn_root> root = make_sp<drawn_root>();
    SP<tip_owner> owner_control = make_sp<tip_owner>();
    root->add_child(owner_control.get());
    owner_control->set_bounds({20, 20, 120, 50});
    window* w = factory.create_window(nullptr, 200, 120, "Corvane tips", 0, root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
    px_activate_window(w->native_window());
    ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));

    Display* peer = session.peer;
    const vec2 origin = px_client_to_screen(w->native_window());
    // The point (40, 30) in the client area lies inside the control's bounds, which run from (20,
    // 20) to (120, 50). Screen -1 means the screen the pointer is already on.
    XTestFakeMotionEvent(peer, -1, int(origin.x) + 40, int(origin.y) + 30, CurrentTime);
    XSync(peer, False);
    Window tip = 0;
    ASSERT_TRUE(pump_until([&] {
        XSync(peer, False);
        tip = find_tool_tip(peer);
        return tip != 0;
    })) << "no tool tip showed";
    XWindowAttributes attributes{};
    XGetWindowAttributes(peer, tip, &attributes);
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.width, 80);
    EXPECT_EQ(attributes.height, 20);
    Window child = 0;
    int x = 0, y = 0;
    // Maps the tip's own corner to root coordinates, so the comparison with the client origin
    // holds whatever the tip's parent is.
    XTranslateCoordinates(peer, tip, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, int(origin.x) + 20);
    // The control's bottom edge is at 50, so the tip starts at 50 + 1 = 51.
    EXPECT_EQ(y, int(origin.y) + 51) << "one unit below the control";

    // A click hides it.
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XSync(peer, False);
    EXPECT_TRUE(pump_until([&] {
        XSync(peer, False);
        return find_tool_tip(peer) == 0;
    }));
    w->close();
    // Lets the destruction reach the handler while the owner and the session still exist.
    pump_until([&] { return owner.destroyed > 0; });
}

} // namespace
