// Real windows on an Xvfb server the test starts: they open cascaded, show their background colour
// in a screenshot, take clicks and key presses sent through XTest, and close through the close
// sequence when the window system asks.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform_test_support.h"
#include "support/run_command.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Walks PATH entry by entry and asks access for execute permission on dir/program, so nothing is
// run to find out. An unset PATH falls back to /usr/bin:/bin.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive because a trailing colon leaves start equal to the size. substr then
    // yields an empty entry, which is skipped, and the missing colon ends the loop.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// An Xvfb server on a display number it picks itself (-displayfd), stopped when the test ends.
class xvfb_server {
public:
    // The pid check matters: it is -1 before start or after a failed fork, and kill with -1 would
    // signal every process the user may signal. waitpid reaps the server, so its display is gone
    // before the destructor returns.
    ~xvfb_server() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    // The display name (":N"), or nothing when the server did not start.
    std::optional<std::string> start() {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        pid_ = fork();
        if (pid_ == 0) {
            // A blocked signal mask survives exec. If the test process had SIGTERM blocked, the
            // server would inherit that, and the destructor's waitpid could wait forever.
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            // Reached if exec fails. _exit skips the exit handlers and stdio buffers copied from
            // the test process, and closing the pipe tells the parent that no number will come.
            _exit(127);
        }
        // The parent must drop its own write end, or a server that dies early would never show up
        // as end of file on the read end.
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        // Reads one byte at a time up to the newline, so "99\n" becomes ":99". The 20 seconds
        // apply to each wait, not to the whole start. End of file, a timeout or a poll error also
        // ends the loop.
        while (poll(&wait, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        // Covers a failed fork, a failed exec and a silent server. pid_ keeps its value, so a
        // child that did start is still stopped by the destructor.
        if (number.empty())
            return std::nullopt;
        return ":" + number;
    }

private:
    pid_t pid_ = -1;
};

// Saves the named variables on construction and puts them back on destruction, so a test can
// change them freely without affecting the ones that run after it.
class environment_guard {
public:
    explicit environment_guard(std::vector<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty optional records an unset variable, which is restored with unsetenv rather
            // than as an empty string.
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

// Finds a top-level window by its title.
Window find_window(Display* display, const std::string& title) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // Looks at direct children of the root, which is enough while no window manager puts windows
    // inside frames of its own. The title must match exactly, and 0 means no match.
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

// A screenshot in X window dump form, read back pixel by pixel.
class window_dump {
public:
    // Reads the header fields and checks that the pixel data is complete. The first 100 bytes hold
    // 25 four-byte fields, so every field read below lies inside them.
    bool parse(const std::string& data) {
        if (data.size() < 100)
            return false;
        data_ = data;
        const uint32_t header_size = field(0);
        if (field(1) != 7 || field(2) != 2) // version 7, ZPixmap
            return false;
        width_ = field(4);
        height_ = field(5);
        byte_order_ = field(7);
        bits_per_pixel_ = field(11);
        bytes_per_line_ = field(12);
        red_mask_ = field(14);
        green_mask_ = field(15);
        blue_mask_ = field(16);
        const uint32_t colours = field(19);
        // The pixels follow the header, whose stated size includes the window name, and a colour
        // table of 12 bytes per entry.
        pixels_ = header_size + colours * 12;
        // rgb steps four bytes per pixel, so other depths are refused. The size check keeps any
        // point within width and height inside the data; widening to size_t first prevents a
        // 32-bit overflow.
        return bits_per_pixel_ == 32 && pixels_ + size_t(bytes_per_line_) * height_ <= data_.size();
    }

    // 0xRRGGBB at a screen point.
    uint32_t rgb(int x, int y) const {
        const size_t at = pixels_ + size_t(y) * bytes_per_line_ + size_t(x) * 4;
        const auto b = [&](size_t i) { return uint32_t(uint8_t(data_[at + i])); };
        // Pixels use the byte order named in the header, where 0 means least significant byte
        // first. The bytes 00 00 FF 00 then read as 0x00FF0000.
        const uint32_t value = byte_order_ == 0 ? (b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24)
                                                : (b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24);
        return (channel(value, red_mask_) << 16) | (channel(value, green_mask_) << 8) |
               channel(value, blue_mask_);
    }

private:
    // Header fields are read most significant byte first, whatever order the pixels have: 00 00 00
    // 07 gives 7.
    uint32_t field(int index) const {
        const auto b = [&](int i) { return uint32_t(uint8_t(data_[size_t(index) * 4 + i])); };
        return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    }
    // Isolates one colour by its mask and shifts it down to bit 0: value 0x123456 with mask
    // 0x00FF00 gives 0x34. An empty mask must return early, since the shift loop would find no set
    // bit to stop at.
    static uint32_t channel(uint32_t value, uint32_t mask) {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        return (value & mask) >> shift;
    }

    std::string data_;
    uint32_t width_ = 0, height_ = 0, byte_order_ = 0, bits_per_pixel_ = 0, bytes_per_line_ = 0;
    uint32_t red_mask_ = 0, green_mask_ = 0, blue_mask_ = 0;
    size_t pixels_ = 0;
};

// Runs the loop until the condition holds; false after ten seconds without it.
template <class Condition>
bool pump_until(Condition condition, bool* loop_ended = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first pump, so one that already holds returns at once
    // without running the loop.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The flag is set but never cleared, so a caller can pass the same one to several waits.
        // An ended loop does not stop the wait; the condition or the deadline does.
        if (!px_pump_message_loop(50) && loop_ended)
            *loop_ended = true;
    }
    return true;
}

// Sends the message a window manager sends for its close button. It asks the program to close the
// window instead of destroying it, so the program's own close sequence runs.
void send_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the platform's connection and not this one.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// An Xvfb server with the platform started on it, a paint hook handing out a stand-in context, and a
// second connection that plays the user and the window system.
class xvfb_session {
public:
    xvfb_session() : environment_({"DISPLAY", "CORVANE_PLATFORM", "CORVANE_SCALE"}) {}
    // The platform shuts down here while the server still runs. Members are destroyed afterwards
    // in reverse order: the environment is restored first, then the server is stopped.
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
        // DISPLAY must name the new server before px_init connects. The two variables cleared next
        // would otherwise carry the caller's settings into the test.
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

TEST(xvfb_windows, three_windows_open_cascade_take_input_and_close) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    // Declared first: windows still open when the session ends tell their handlers.
    handler_log logs[3];
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    ASSERT_STREQ(px_backend_name(), "x11");
    Display* peer = session.peer;
    const std::string* display_name = &session.display_name;

    // rgba8 colours: red, green, blue.
    const uint32_t backgrounds[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    // The same colours as 0xRRGGBB. In rgba8 red is the lowest byte, so 0xFF0000FF is opaque red
    // and becomes 0xFF0000.
    const uint32_t expected_rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    px_window_t* windows[3];
    for (int i = 0; i < 3; ++i) {
        const std::string title = "Corvane test " + std::to_string(i + 1);
        windows[i] = px_create_window(new recording_handler(logs[i]), nullptr, 300, 200, title.c_str(),
                                      backgrounds[i], 0);
        ASSERT_NE(windows[i], nullptr);
        px_show_window(windows[i]);
    }
    ASSERT_TRUE(pump_until([&] { return logs[0].paints > 0 && logs[1].paints > 0 && logs[2].paints > 0; }));

    XSync(peer, False);
    // Cascaded one, two and three frame steps from the corner (no window manager: 31-pixel steps).
    for (int i = 0; i < 3; ++i) {
        const Window w = find_window(peer, "Corvane test " + std::to_string(i + 1));
        ASSERT_NE(w, 0u) << i;
        int x = 0, y = 0;
        Window child;
        // Translates the window's own origin to root coordinates, giving 31, 62 and 93 on both
        // axes.
        XTranslateCoordinates(peer, w, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, 31 * (i + 1)) << i;
        EXPECT_EQ(y, 31 * (i + 1)) << i;
    }

    const test_support::command_output shot =
        test_support::run_command({"xwd", "-root", "-silent", "-display", *display_name});
    ASSERT_EQ(shot.exit_code, 0) << shot.err;
    window_dump dump;
    ASSERT_TRUE(dump.parse(shot.out));
    // Each window's uncovered corner, and the top window's middle.
    EXPECT_EQ(dump.rgb(31 + 10, 31 + 10), expected_rgb[0]);
    // Window 2 starts at 62 and window 3 at 93, so point (72, 72) lies over window 1 but is not
    // yet covered by window 3.
    EXPECT_EQ(dump.rgb(62 + 10, 62 + 10), expected_rgb[1]);
    EXPECT_EQ(dump.rgb(93 + 150, 93 + 100), expected_rgb[2]);
    // The last pixel of the top window: 300 by 200 from 93 ends at (392, 292). The next check is
    // one pixel further on both axes and must miss it, which pins the exact size.
    EXPECT_EQ(dump.rgb(93 + 299, 93 + 199), expected_rgb[2]);
    EXPECT_NE(dump.rgb(93 + 300, 93 + 200), expected_rgb[2]);

    // A click and key presses on the top window.
    px_activate_window(windows[2]);
    // Key presses go to the window with the focus, so the focus has to arrive before any are sent.
    pump_until([&] { return px_window_has_focus(windows[2]); });
    XTestFakeMotionEvent(peer, 0, 93 + 150, 93 + 100, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    // XTest takes keycodes, not symbols, so each key is looked up in the server's current keyboard
    // map.
    const KeyCode a = XKeysymToKeycode(peer, XK_a);
    const KeyCode shift = XKeysymToKeycode(peer, XK_Shift_L);
    const KeyCode f5 = XKeysymToKeycode(peer, XK_F5);
    XTestFakeKeyEvent(peer, a, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, False, CurrentTime);
    XTestFakeKeyEvent(peer, shift, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, True, CurrentTime);
    XTestFakeKeyEvent(peer, a, False, CurrentTime);
    XTestFakeKeyEvent(peer, shift, False, CurrentTime);
    XTestFakeKeyEvent(peer, f5, True, CurrentTime);
    XTestFakeKeyEvent(peer, f5, False, CurrentTime);
    XSync(peer, False);
    handler_log& top = logs[2];
    // The keys were sent after the click, so once all eight key events are logged the two button
    // events are there as well.
    ASSERT_TRUE(pump_until([&] { return top.of_kind(px_event_key).size() >= 8; }));

    const auto buttons = top.of_kind(px_event_mouse_button);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].button.button, px_button_left);
    EXPECT_EQ(buttons[0].button.click_count, 1);
    // Root point (243, 193) less the window origin of 93 is (150, 100); the reported position is
    // the centre of that pixel, hence the halves.
    EXPECT_EQ(buttons[0].button.position.x, 150.5);
    EXPECT_EQ(buttons[0].button.position.y, 100.5);
    EXPECT_EQ(buttons[0].button.modifiers & px_mod_left_button, px_mod_left_button);
    // A release carries a click count of 0; the count belongs to the press.
    EXPECT_EQ(buttons[1].button.click_count, 0);

    struct key_t {
        bool down;
        int32_t code;
        uint32_t modifiers;
    };
    // Modifiers describe the state after the event: pressing Shift already includes it and
    // releasing it does not. The key code stays 'a' under Shift, and F5 is four past F1.
    const key_t expected_keys[] = {
        {true, 'a', 0},
        {false, 'a', 0},
        {true, px_key_shift, px_mod_shift},
        {true, 'a', px_mod_shift},
        {false, 'a', px_mod_shift},
        {false, px_key_shift, 0},
        {true, px_key_f1 + 4, 0},
        {false, px_key_f1 + 4, 0},
    };
    const auto keys = top.of_kind(px_event_key);
    ASSERT_EQ(keys.size(), std::size(expected_keys));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key.down, expected_keys[i].down) << i;
        EXPECT_EQ(keys[i].key.key_code, expected_keys[i].code) << i;
        EXPECT_EQ(keys[i].key.modifiers, expected_keys[i].modifiers) << i;
    }
    std::vector<uint32_t> typed;
    for (const px_event_t& e : top.of_kind(px_event_char))
        typed.push_back(e.character.code_point);
    // Characters arrive as events of their own. Shift changes the letter here, while Shift and F5
    // by themselves type nothing.
    EXPECT_EQ(typed, (std::vector<uint32_t>{'a', 'A'}));

    // The window system's close button on each window: close request, destroy event, handler deleted;
    // the loop ends with the last window.
    bool loop_ended = false;
    for (int i = 0; i < 3; ++i) {
        send_close(peer, find_window(peer, "Corvane test " + std::to_string(i + 1)));
        ASSERT_TRUE(pump_until([&] { return logs[i].destroyed == 1; }, &loop_ended)) << i;
        EXPECT_EQ(std::vector<std::string>(logs[i].lines.end() - 3, logs[i].lines.end()),
                  (std::vector<std::string>{"close_request", "event 9", "deleted"}))
            << i;
        // The closed window must already have left the list: 2, 1 and then 0 remain.
        EXPECT_EQ(px_windows().size(), size_t(2 - i));
    }
    // The pump that closed the last window may have reported the end already. If not, one more
    // pump without waiting has to.
    if (!loop_ended)
        loop_ended = !px_pump_message_loop(0);
    EXPECT_TRUE(loop_ended);
    XSync(peer, False);
    EXPECT_EQ(find_window(peer, "Corvane test 1"), 0u);
}

TEST(xvfb_windows, a_transparent_window_keeps_premultiplied_alpha) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    handler_log log;
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    // rgba8: blue at half alpha.
    px_window_t* window = px_create_window(new recording_handler(log), nullptr, 40, 30, "Corvane translucent",
                                           0x80FF0000, px_window_transparent);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    ASSERT_TRUE(pump_until([&] { return log.paints > 0; }));
    XSync(session.peer, False);
    const Window frame = find_window(session.peer, "Corvane translucent");
    ASSERT_NE(frame, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(session.peer, frame, &attributes));
    // Depth 32 leaves room for an alpha channel beside the three colours.
    EXPECT_EQ(attributes.depth, 32);
    XImage* image = XGetImage(session.peer, frame, 10, 10, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The pixel reads as alpha, red, green, blue. Blue 0xFF times alpha 0x80 / 0xFF gives 0x80, so
    // premultiplied blue equals the alpha; unmultiplied it would read 0x800000FF.
    EXPECT_EQ(XGetPixel(image, 0, 0), 0x80000080ul);
    XDestroyImage(image);
    px_destroy_window(window);
    // Checked without pumping: px_destroy_window has to tell the handler before it returns.
    EXPECT_EQ(log.destroyed, 1);
}

} // namespace
