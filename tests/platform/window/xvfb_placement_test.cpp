// Placement and cursors on real X windows: two monitors set through RandR and a work area set on
// the root window, the placement text round-tripping through a window, a rectangle off every
// monitor landing in the nearest work area, and the cursor XFixes reports following the cursor
// rectangles as XTest moves the pointer over them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/px_input.h"
#include "platform/px_placement.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace {

using test_support::find_window;
using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// A monitor half the screen wide at x, on the output when one is given (its own monitor then goes).
void set_monitor(Display* peer, const char* name, int x, RROutput output) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(peer, output ? 1 : 0);
    monitor->name = XInternAtom(peer, name, False);
    monitor->x = x;
    monitor->y = 0;
    monitor->width = 640;
    monitor->height = 800;
    monitor->mwidth = 170;
    monitor->mheight = 210;
    if (output)
        monitor->outputs[0] = output;
    XRRSetMonitor(peer, DefaultRootWindow(peer), monitor);
    XFree(monitor);
}

// The screen's one output becomes the left monitor and a second monitor covers the right half, as
// `xrandr --setmonitor` would set them.
bool set_two_monitors(Display* peer) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(peer, DefaultRootWindow(peer));
    if (!resources || resources->noutput < 1)
        return false;
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    set_monitor(peer, "LEFT", 0, output);
    set_monitor(peer, "RIGHT", 640, 0);
    XSync(peer, False);
    return true;
}

// A panel 30 pixels high at the top and the bottom of the screen, as a desktop would publish it.
void set_work_area(Display* peer) {
    const long area[4] = {0, 30, 1280, 740};
    XChangeProperty(peer, DefaultRootWindow(peer), XInternAtom(peer, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(peer, False);
}

struct x_geometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    bool operator==(const x_geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const x_geometry& g) {
    return out << g.x << "," << g.y << " " << g.width << "x" << g.height;
}

x_geometry geometry_of(Display* peer, Window window) {
    x_geometry g;
    Window root, child;
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(peer, window, &root, &x, &y, &g.width, &g.height, &border, &depth);
    XTranslateCoordinates(peer, window, root, 0, 0, &g.x, &g.y, &child);
    return g;
}

px_window_t* shown_window(handler_log& log, const char* title) {
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 200, 150, title,
                                           rgba8{0xFF808080}, 0);
    if (!window)
        return nullptr;
    px_show_window(window);
    pump_until([&] { return log.paints > 0; });
    return window;
}

TEST(xvfb_placement, the_placement_text_round_trips_and_an_off_screen_rectangle_lands_in_the_work_area) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log logs[3];
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    ASSERT_TRUE(set_two_monitors(peer));
    set_work_area(peer);

    const std::vector<px_monitor_info> monitors = px_get_monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].rect, (rect{0, 0, 640, 800}));
    EXPECT_EQ(monitors[1].rect, (rect{640, 0, 1280, 800}));

    // The user moves and sizes the window onto the right monitor.
    px_window_t* window = shown_window(logs[0], "Corvane placed");
    ASSERT_NE(window, nullptr);
    XSync(peer, False);
    const Window frame = find_window(peer, "Corvane placed");
    ASSERT_NE(frame, 0u);
    XMoveResizeWindow(peer, frame, 700, 100, 300, 200);
    XSync(peer, False);
    ASSERT_TRUE(pump_until([&] { return px_get_client_screen_rect(window) == rect{700, 100, 1000, 300}; }));
    const std::string text = px_window_placement_text(window);
    EXPECT_EQ(text, "0,0,1,-1,-1,-1,-1,300,700,100,1000,00000000000000000000000000000000");

    px_window_t* restored = px_create_window(std::make_unique<recording_handler>(logs[1]), nullptr, 50, 50,
                                             "Corvane restored", rgba8{0xFF808080}, 0);
    ASSERT_NE(restored, nullptr);
    px_restore_window_placement(restored, text.c_str(), true, true);
    px_show_window(restored);
    ASSERT_TRUE(pump_until([&] { return logs[1].paints > 0; }));
    XSync(peer, False);
    EXPECT_EQ(geometry_of(peer, find_window(peer, "Corvane restored")), (x_geometry{700, 100, 300, 200}));
    EXPECT_EQ(px_window_placement_text(restored), text);

    // Saved with a monitor further right that is gone now: into the right monitor's work area.
    px_window_t* lost = px_create_window(std::make_unique<recording_handler>(logs[2]), nullptr, 50, 50,
                                         "Corvane lost", rgba8{0xFF808080}, 0);
    ASSERT_NE(lost, nullptr);
    px_restore_window_placement(lost, "0,0,1,-1,-1,-1,-1,210,3000,10,3300", true, true);
    px_show_window(lost);
    ASSERT_TRUE(pump_until([&] { return logs[2].paints > 0; }));
    XSync(peer, False);
    EXPECT_EQ(geometry_of(peer, find_window(peer, "Corvane lost")), (x_geometry{980, 30, 300, 200}));
    EXPECT_EQ(px_window_placement_text(lost),
              "0,0,1,-1,-1,-1,-1,230,980,30,1280,00000000000000000000000000000000");

    // Full screen covers the monitor the window is on (no window manager runs to do it), the text
    // keeps the placement from before, and leaving puts the window back.
    px_set_full_screen(restored, true);
    XSync(peer, False);
    const Window restored_frame = find_window(peer, "Corvane restored");
    ASSERT_TRUE(pump_until([&] {
        return geometry_of(peer, restored_frame) == x_geometry{640, 0, 640, 800};
    }));
    EXPECT_EQ(px_window_placement_text(restored), "1" + text.substr(1));
    px_set_full_screen(restored, false);
    XSync(peer, False);
    ASSERT_TRUE(pump_until([&] {
        return geometry_of(peer, restored_frame) == x_geometry{700, 100, 300, 200};
    }));

    // The native title, as other programs read it.
    px_set_window_title(window, "repo", nullptr, px_title_safe_mode);
    EXPECT_TRUE(pump_until([&] { return find_window(peer, "repo - Corvane (SAFE MODE)") == frame; }));
}

// Answers cursor_at with the up-and-down resize kind.
class resize_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    int cursor_at(vec2) override { return 32; }
};

std::string cursor_name(Display* peer) {
    XFixesCursorImage* image = XFixesGetCursorImage(peer);
    if (!image)
        return {};
    std::string name = image->name ? image->name : "";
    XFree(image);
    return name;
}

TEST(xvfb_placement, the_cursor_follows_the_cursor_rectangles_under_the_pointer) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log log;
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    Display* peer = session.peer;
    int event_base = 0, error_base = 0, major = 6, minor = 0;
    ASSERT_TRUE(XFixesQueryExtension(peer, &event_base, &error_base));
    XFixesQueryVersion(peer, &major, &minor);

    px_window_t* window = px_create_window(std::make_unique<resize_handler>(log), nullptr, 300, 200,
                                           "Corvane cursors", rgba8{0xFF808080}, 0);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    ASSERT_TRUE(pump_until([&] { return log.paints > 0; }));
    px_set_cursor_rects(
        window,
        {{{0, 0, 100, 200}, 1}, {{100, 0, 200, 200}, 3}, {{200, 0, 300, 100}, 8}, {{250, 0, 300, 100}, 32}});
    XSync(peer, False);
    const x_geometry at = geometry_of(peer, find_window(peer, "Corvane cursors"));

    struct case_t {
        int x, y;
        const char* expected;
    };
    const case_t cases[] = {
        {50, 50, "text"},  {150, 50, "pointer"},    {220, 50, "ew-resize"},
        {270, 50, "move"}, {270, 150, "ns-resize"}, {50, 150, "text"},
    };
    for (const case_t& c : cases) {
        XTestFakeMotionEvent(peer, 0, at.x + c.x, at.y + c.y, CurrentTime);
        XSync(peer, False);
        EXPECT_TRUE(pump_until([&] { return cursor_name(peer) == c.expected; }))
            << c.x << "," << c.y << ": " << cursor_name(peer) << " instead of " << c.expected;
    }
}

} // namespace
