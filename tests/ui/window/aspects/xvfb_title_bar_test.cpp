// A window that draws its own title bar under a real window manager (openbox on a private Xvfb
// server): the manager's frame goes, the caption moves the window, a double click maximises it, and
// turning the title bar off and on again leaves the client area where it was.
#include "ui/window/support/window_test_support.h"

#include "platform/px_appearance.h"
#include "platform/px_placement.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "ui/widgets/title_bar/title_bar_control.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::temp_dir;
using test_support::xvfb_session;

// openbox on the display, with a home and configuration of its own and no session manager; stopped
// when the object goes.
class openbox_process {
public:
    openbox_process() = default;
    openbox_process(const openbox_process&) = delete;
    openbox_process& operator=(const openbox_process&) = delete;
    ~openbox_process() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        test_support::wait_for_child(pid_, status);
    }

    bool start(const std::string& display) {
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
            unsetenv("SESSION_MANAGER");
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }

    bool running() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    temp_dir home_;
    pid_t pid_ = -1;
};

// A 32-bit cardinal list property of a window; empty when it is not set.
std::vector<long> cardinals(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

// openbox publishes its check window early in its start, and drops the map requests that come
// before it has finished: it is ready once it manages a window of ours (the probe), mapped again
// while it is not managed.
class window_manager_probe {
public:
    explicit window_manager_probe(Display* peer)
        : peer_(peer), window_(XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 10, 10, 0, 0, 0)) {}
    ~window_manager_probe() {
        XDestroyWindow(peer_, window_);
        XSync(peer_, False);
    }

    bool managed() {
        if (!cardinals(peer_, window_, "_NET_FRAME_EXTENTS").empty())
            return true;
        XMapWindow(peer_, window_);
        XSync(peer_, False);
        return false;
    }

private:
    Display* peer_;
    Window window_;
};

// Our window by its title anywhere under the root (the manager reparents it into its frame).
Window find_nested(Display* display, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return under;
    }
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root_return, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = find_nested(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

class xvfb_title_bar : public ::testing::Test {
protected:
    void SetUp() override {
        // The fonts the other window tests measure with.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        if (!on_path("openbox"))
            GTEST_SKIP() << "openbox is not installed";
        session = std::make_unique<xvfb_session>();
        if (!session->start())
            GTEST_SKIP() << "Xvfb or the platform did not start";
        peer = session->peer;
        wm = std::make_unique<openbox_process>();
        if (!wm->start(session->display_name))
            GTEST_SKIP() << "openbox did not start";
        {
            window_manager_probe probe(peer);
            if (!pump_until([&] { return probe.managed() || !wm->running(); }) || !wm->running())
                GTEST_SKIP() << "openbox did not start";
        }
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        // A press and its double need not come quickly on a loaded machine.
        px_state.double_click_time = 5000;
    }

    // The session's end destroys the windows, before the factory their aspects came from.
    void TearDown() override {
        wm.reset();
        session.reset();
        bar.reset();
        factory.reset();
    }

    // A themed title bar (red, white text) over a grey client, shown with its client area at
    // (200, 150).
    window_impl* open_bar() {
        SP<test_control> content(new test_control("content", nullptr, rgba8{0xFF808080u}));
        bar = new title_bar_control(content.get());
        bar->set_bg({false, rgba8{0xFF2020C0u}});
        bar->set_fg({false, rgba8{0xFFFFFFFFu}});
        window* w = factory->create_window(nullptr, 400, 200, "Corvane title bar", 0, bar.get());
        if (!w)
            return nullptr;
        w->set_handler(&owner);
        native = w->native_window();
        px_set_window_position(native, {200, 150}, false);
        w->show();
        return static_cast<window_impl*>(w);
    }

    // Our top-level window and its client child, once the manager has reparented it.
    bool find_x_windows() {
        return pump_until([&] {
            frame = find_nested(peer, DefaultRootWindow(peer), "Corvane title bar");
            if (!frame)
                return false;
            Window root_return, parent;
            Window* children = nullptr;
            unsigned int count = 0;
            XQueryTree(peer, frame, &root_return, &parent, &children, &count);
            client = count ? children[0] : 0;
            if (children)
                XFree(children);
            return client != 0 && parent != root_return;
        });
    }

    // Waits until a screenshot shows every colour at its point (screen pixels, 0xRRGGBB); the last
    // screenshot's colours go to `seen` when it does not.
    bool screen_shows(const std::vector<std::pair<vec2, uint32_t>>& expected, std::string& seen) {
        return pump_until([&] {
            std::string error;
            const std::optional<test_support::window_dump> shot =
                test_support::take_screenshot(session->display_name, &error);
            if (!shot) {
                seen = error;
                return false;
            }
            seen.clear();
            bool all = true;
            for (const auto& [point, colour] : expected) {
                const uint32_t found = shot->rgb(int(point.x), int(point.y));
                char text[64];
                std::snprintf(text, sizeof text, "(%g, %g) %06X; ", point.x, point.y, found);
                seen += text;
                all = all && found == colour;
            }
            return all;
        });
    }

    // A plain grey window with its client area at (300, 200), framed by the manager; the frame's
    // extents once it is there, empty when it does not get there.
    std::vector<long> open_framed() {
        SP<test_control> content(new test_control("content", nullptr, rgba8{0xFF808080u}));
        window* w = factory->create_window(nullptr, 300, 200, "Corvane title bar", 0, content.get());
        if (!w)
            return {};
        w->set_handler(&owner);
        native = w->native_window();
        px_set_window_position(native, {300, 200}, false);
        w->show();
        if (!find_x_windows())
            return {};
        const bool framed = pump_until([&] {
            const std::vector<long> e = extents();
            return e.size() == 4 && e[2] > 0 && client_position() == vec2{300, 200};
        });
        EXPECT_TRUE(framed) << native->client_x << ", " << native->client_y;
        return framed ? extents() : std::vector<long>{};
    }

    // Our title bar on and off twice: whether the manager's frame goes or comes back, the client
    // area stays at (300, 200), where the window thinks it is and where the server has it.
    void toggle_title_bar_in_place(const std::vector<long>& framed) {
        const auto in_place = [&] {
            return pump_until([&] {
                return client_position() == vec2{300, 200} && on_screen() == vec2{300, 200};
            });
        };
        const color opaque{0.5, 0.5, 0.5, 1};
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            px_set_custom_title_bar(native, opaque, opaque);
            ASSERT_TRUE(pump_until([&] { return extents() == std::vector<long>{0, 0, 0, 0}; }));
            ASSERT_TRUE(in_place()) << native->client_x << ", " << native->client_y << " on screen "
                                    << on_screen().x << ", " << on_screen().y;
            px_set_custom_title_bar(native, color{}, color{});
            ASSERT_TRUE(pump_until([&] { return extents() == framed; }));
            ASSERT_TRUE(in_place()) << native->client_x << ", " << native->client_y << " on screen "
                                    << on_screen().x << ", " << on_screen().y;
        }
        // Nothing moved the client area in between: a second look after the manager settled.
        px_pump_message_loop(50);
        EXPECT_EQ(client_position(), (vec2{300, 200}));
        EXPECT_EQ(on_screen(), (vec2{300, 200}));
    }

    // The frame the manager keeps around our window: left, right, top, bottom.
    std::vector<long> extents() { return cardinals(peer, frame, "_NET_FRAME_EXTENTS"); }

    vec2 client_position() const { return {double(native->client_x), double(native->client_y)}; }

    void move_pointer(vec2 to) {
        XTestFakeMotionEvent(peer, -1, int(to.x), int(to.y), CurrentTime);
        XSync(peer, False);
    }

    void button(bool down) {
        XTestFakeButtonEvent(peer, 1, down ? True : False, CurrentTime);
        XSync(peer, False);
    }

    // Whether the pointer is free: no client (ours, the manager) holds a grab on it.
    bool pointer_free() {
        const int result = XGrabPointer(peer, DefaultRootWindow(peer), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        if (result == GrabSuccess)
            XUngrabPointer(peer, CurrentTime);
        XSync(peer, False);
        return result == GrabSuccess;
    }

    // A press on our caption that the window hands to the manager: true once the manager runs the
    // move, which takes the keyboard from our window as well as the pointer.
    bool press_and_wait_for_manager(vec2 at) {
        XSelectInput(peer, frame, FocusChangeMask);
        XSync(peer, False);
        move_pointer(at);
        button(true);
        return pump_until([&] {
            XEvent event;
            while (XCheckWindowEvent(peer, frame, FocusChangeMask, &event)) {
                if (event.type == FocusOut && event.xfocus.mode == NotifyGrab)
                    return true;
            }
            return false;
        });
    }

    // Where our top-level window is on the screen now, as the server has it (the manager sends its
    // configure notices only when a move ends).
    vec2 on_screen() {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(peer, frame, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        return {double(x), double(y)};
    }

    std::unique_ptr<xvfb_session> session;
    std::unique_ptr<openbox_process> wm;
    environment_guard fonts{{"FONTCONFIG_FILE"}};
    Display* peer = nullptr;
    std::unique_ptr<default_window_factory> factory;
    recording_owner owner;
    SP<title_bar_control> bar;
    px_window_t* native = nullptr;
    Window frame = 0;
    Window client = 0;
};

TEST_F(xvfb_title_bar, our_title_bar_replaces_the_managers_frame_and_its_caption_moves_and_maximises) {
    ASSERT_NE(open_bar(), nullptr);
    ASSERT_TRUE(find_x_windows());
    // Managed, drawn, and without a frame of the manager's.
    ASSERT_TRUE(pump_until([&] {
        const std::vector<long> e = extents();
        return native->painted_once && e.size() == 4 && e == std::vector<long>{0, 0, 0, 0};
    })) << "the manager kept a frame";
    ASSERT_TRUE(pump_until([&] {
        return client_position() == vec2{200, 150};
    })) << native->client_x
        << ", " << native->client_y << " on screen " << on_screen().x << ", " << on_screen().y
        << " maximised " << px_is_window_maximized(native);
    const double caption = bar->caption_height();
    ASSERT_GT(caption, 20);

    // Our red caption fills the top of the client area; the client's grey is below it. The manager
    // maps, reframes and unmaps the window on its own time, each time the server may lose what it
    // showed: the window must paint it again, so the screen shows it in the end.
    std::string seen;
    ASSERT_TRUE(screen_shows(
        {{{200 + 150, 150 + 10}, 0xC02020u}, {{200 + 150, 150 + caption + 20}, 0x808080u}}, seen))
        << seen;
    std::string error;
    const std::optional<test_support::window_dump> shot =
        test_support::take_screenshot(session->display_name, &error);
    ASSERT_TRUE(shot) << error;
    // Above the client there is no frame: the pixel is the screen's own, as far from any window.
    EXPECT_EQ(shot->rgb(200 + 150, 150 - 3), shot->rgb(200 + 150, 150 - 60));
    EXPECT_EQ(shot->rgb(200 - 3, 150 + 60), shot->rgb(200 - 60, 150 + 60));

    // A drag on the caption: the manager takes the pointer and moves the window with it.
    const vec2 grip{200 + 150, 150 + 15};
    ASSERT_TRUE(press_and_wait_for_manager(grip)) << "the manager did not take the pointer";
    const vec2 target{grip.x + 60, grip.y + 40};
    move_pointer(target);
    ASSERT_TRUE(pump_until([&] {
        return on_screen() == vec2{260, 190};
    })) << on_screen().x
        << ", " << on_screen().y;
    button(false);
    ASSERT_TRUE(pump_until([&] {
        return client_position() == vec2{260, 190} && pointer_free();
    })) << native->client_x
        << ", " << native->client_y;
    EXPECT_FALSE(px_is_window_maximized(native));

    // A double click on the caption maximises the window: the first press starts a move that ends
    // with its release; the second, inside the double-click time, maximises.
    const vec2 caption_point{260 + 150, 190 + 15};
    ASSERT_TRUE(press_and_wait_for_manager(caption_point));
    button(false);
    ASSERT_TRUE(pump_until([&] { return pointer_free(); }));
    button(true);
    button(false);
    ASSERT_TRUE(pump_until([&] { return px_is_window_maximized(native) && native->client_x == 0; }))
        << native->client_x << ", " << native->client_y;
    // Still no frame of the manager's while maximised.
    EXPECT_EQ(extents(), (std::vector<long>{0, 0, 0, 0}));
}

TEST_F(xvfb_title_bar, turning_the_title_bar_off_and_on_keeps_the_client_area_in_place) {
    const std::vector<long> framed = open_framed();
    ASSERT_FALSE(framed.empty());
    ASSERT_NO_FATAL_FAILURE(toggle_title_bar_in_place(framed));
}

// The server keeps nothing of what a window showed once it is unmapped: when the manager lets go of
// the window and frames it anew (as a window that another program unmaps and maps again goes
// through), the window paints again from the exposure alone.
TEST_F(xvfb_title_bar, the_window_paints_again_when_the_manager_frames_it_anew) {
    ASSERT_NE(open_bar(), nullptr);
    ASSERT_TRUE(find_x_windows());
    const double caption = bar->caption_height();
    // The red caption and the grey client below it, for the client area at `origin`.
    const auto painted_at = [&](vec2 origin) {
        return std::vector<std::pair<vec2, uint32_t>>{{{origin.x + 150, origin.y + 10}, 0xC02020u},
                                                      {{origin.x + 150, origin.y + caption + 20}, 0x808080u}};
    };
    std::string seen;
    ASSERT_TRUE(screen_shows(painted_at({200, 150}), seen)) << seen;

    const Window ours = frame;
    XUnmapWindow(peer, ours);
    XSync(peer, False);
    ASSERT_TRUE(pump_until([&] {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(peer, ours, &root_return, &parent, &children, &count);
        if (children)
            XFree(children);
        return parent == root_return;
    })) << "the manager kept the window";
    XMapWindow(peer, ours);
    XSync(peer, False);
    ASSERT_TRUE(find_x_windows());
    EXPECT_TRUE(screen_shows(painted_at(on_screen()), seen)) << seen;
}

// A manager that ignores static gravity takes the position the window asks for as its frame's: the
// window reads the frame's extents and moves itself back, so the client area stays where it was.
// openbox stands in for such a manager once the window's hints name north-west gravity.
TEST_F(xvfb_title_bar, a_manager_that_ignores_static_gravity_still_leaves_the_client_area_in_place) {
    const std::vector<long> framed = open_framed();
    ASSERT_FALSE(framed.empty());
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(peer, frame, hints, &supplied));
    hints->flags |= PWinGravity;
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(peer, frame, hints);
    XFree(hints);
    XSync(peer, False);
    ASSERT_NO_FATAL_FAILURE(toggle_title_bar_in_place(framed));
}

} // namespace
