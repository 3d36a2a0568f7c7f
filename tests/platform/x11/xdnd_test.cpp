// Drag and drop on an Xvfb server: text dragged between two of our windows with XTest moves or
// copies by the keys held, and a source written with plain Xlib in the test drops text and file
// lists on our windows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/px_drag.h"
#include "platform/px_timeouts.h"
#include "platform/support/drag_test_support.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "support/run_command.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::find_window;
using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

constexpr uint32_t copy = px_drop_effect_copy;
constexpr uint32_t move = px_drop_effect_move;

struct point {
    int x;
    int y;
};

// The top-left corner of a window's frame on the screen.
point origin_of(Display* display, Window window) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// Another program dragging: owns XdndSelection on a window of its own connection, speaks to one
// target, serves one type and records the target's answers.
class raw_source {
public:
    raw_source(Display* display, const char* type, std::string data)
        : display_(display), data_(std::move(data)) {
        type_ = XInternAtom(display, type, False);
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), window_, CurrentTime);
        XSync(display, False);
    }
    ~raw_source() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }

    struct answer {
        bool accepted;
        Atom action;
    };
    std::vector<answer> statuses;
    bool finished = false;
    answer finish{false, None};

    void enter(Window target) { send(target, "XdndEnter", 5L << 24, long(type_), 0, 0); }
    void position(Window target, point at, const char* action) {
        send(target, "XdndPosition", 0, (long(at.x) << 16) | at.y, CurrentTime, long(atom(action)));
    }
    void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

    // Answers data requests and takes the target's messages.
    void serve() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                if (request.target == type_) {
                    XChangeProperty(display_, request.requestor, request.property, type_, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data_.data()), int(data_.size()));
                    reply.xselection.property = request.property;
                }
                XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
            } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
                statuses.push_back({(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[4])});
            } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
                finished = true;
                finish = {(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[2])};
            }
        }
        XFlush(display_);
    }

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

private:
    void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(window_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    Display* display_;
    Window window_ = 0;
    Atom type_ = None;
    std::string data_;
};

class xdnd_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        peer = session.peer;
    }

    text_window_handler* open(const std::string& title, std::string text = {}) {
        handler_log& log = logs.emplace_back();
        auto* handler = new text_window_handler(log, std::move(text));
        px_window_t* window = px_create_window(handler, nullptr, 200, 150, title.c_str(), rgba8{0xFFFFFFFF}, 0);
        EXPECT_NE(window, nullptr);
        px_show_window(window);
        windows.push_back(window);
        EXPECT_TRUE(pump_until([&] {
            XSync(peer, False);
            return find_window(peer, title) != 0 && log.paints > 0;
        }));
        return handler;
    }

    // Declared first: windows still open when the session ends tell their handlers.
    std::deque<handler_log> logs;
    xvfb_session session;
    Display* peer = nullptr;
    std::vector<px_window_t*> windows;
};

TEST_F(xdnd_test, text_dragged_between_our_windows_moves_copies_or_is_refused_by_the_keys) {
    struct row {
        const char* name;
        uint32_t source_effects;
        KeySym held; // 0: none
        bool escape;
        bool moved;
        bool dropped;
        int allowed_at_target;
    };
    const row rows[] = {
        {"move", copy | move, 0, false, true, true, int(copy | move)},
        {"ctrl copies", copy | move, XK_Control_L, false, false, true, int(copy)},
        {"shift on a copy-only source", copy, XK_Shift_L, false, false, false, 0},
        {"escape cancels", copy | move, 0, true, false, false, int(copy | move)},
    };
    int round = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string title_a = "source " + std::to_string(round);
        const std::string title_b = "target " + std::to_string(round++);
        text_window_handler* a = open(title_a, "dragged text");
        text_window_handler* b = open(title_b, "target:");
        XSync(peer, False);
        const point frame_a = origin_of(peer, find_window(peer, title_a));
        const point frame_b = origin_of(peer, find_window(peer, title_b));
        // Each window opens cascaded over the earlier ones: A's top-left corner stays uncovered.
        const point in_a{frame_a.x + 10, frame_a.y + 10};
        const point in_b{frame_b.x + 100, frame_b.y + 100};

        a->drag_out_effects = r.source_effects;
        // Inside the drag loop: the pointer goes over B, and once B has answered (and its answer is
        // back at the source) the button comes up, or Escape is pressed.
        a->on_drag_start = [&] {
            px_set_timeout(
                [&] {
                    XTestFakeMotionEvent(peer, 0, in_b.x, in_b.y, CurrentTime);
                    XFlush(peer);
                },
                0);
        };
        bool ending = false;
        b->on_position = [&] {
            if (std::exchange(ending, true))
                return;
            px_set_timeout(
                [&] {
                    if (r.escape) {
                        const KeyCode escape = XKeysymToKeycode(peer, XK_Escape);
                        XTestFakeKeyEvent(peer, escape, True, CurrentTime);
                        XTestFakeKeyEvent(peer, escape, False, CurrentTime);
                    } else {
                        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
                    }
                    XFlush(peer);
                },
                50);
        };
        const KeyCode held = r.held ? XKeysymToKeycode(peer, r.held) : 0;
        if (held)
            XTestFakeKeyEvent(peer, held, True, CurrentTime);
        XTestFakeMotionEvent(peer, 0, in_a.x, in_a.y, CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeMotionEvent(peer, 0, in_a.x + 10, in_a.y, CurrentTime);
        XSync(peer, False);
        ASSERT_TRUE(pump_until([&] { return a->drag_returned; }));
        if (held)
            XTestFakeKeyEvent(peer, held, False, CurrentTime);
        if (r.escape)
            XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XSync(peer, False);
        px_pump_message_loop(0);

        ASSERT_FALSE(b->positions.empty());
        EXPECT_TRUE(b->positions.front().enter);
        EXPECT_EQ(b->positions.front().types, std::vector<std::string>{"text/plain"});
        EXPECT_EQ(b->positions.back().allowed, r.allowed_at_target);
        EXPECT_EQ(b->positions.front().point.x, 100);
        EXPECT_EQ(b->positions.front().point.y, 100);
        EXPECT_EQ(b->text, r.dropped ? "target:dragged text" : "target:");
        EXPECT_EQ(a->text, r.moved ? "" : "dragged text");
        EXPECT_EQ(a->moved_types, r.moved ? std::vector<std::string>{"text/plain"} : std::vector<std::string>{});
        // The drag passed over A itself first.
        EXPECT_GE(a->leaves, 1);
        // The source's last word to B may still be on its way.
        if (!r.dropped)
            EXPECT_TRUE(pump_until([&] { return b->leaves == 1; }));
    }
}

TEST_F(xdnd_test, a_drop_reports_the_effect_of_the_last_position) {
    text_window_handler* handler = open("target", "t:");
    XSync(peer, False);
    const Window target = find_window(peer, "target");
    const point frame = origin_of(peer, target);
    raw_source source(peer, "UTF8_STRING", "from outside");
    source.enter(target);
    source.position(target, {frame.x + 50, frame.y + 40}, "XdndActionMove");
    ASSERT_TRUE(pump_until([&] {
        source.serve();
        return source.statuses.size() == 1;
    }));
    EXPECT_TRUE(source.statuses[0].accepted);
    EXPECT_EQ(source.statuses[0].action, source.atom("XdndActionMove"));
    ASSERT_EQ(handler->positions.size(), 1u);
    EXPECT_EQ(handler->positions[0].point.x, 50);
    EXPECT_EQ(handler->positions[0].point.y, 40);
    EXPECT_EQ(handler->positions[0].allowed, int(copy | move));

    handler->choose = [](int) { return int(copy); };
    source.position(target, {frame.x + 60, frame.y + 40}, "XdndActionMove");
    ASSERT_TRUE(pump_until([&] {
        source.serve();
        return source.statuses.size() == 2;
    }));
    EXPECT_EQ(source.statuses[1].action, source.atom("XdndActionCopy"));

    source.drop(target);
    ASSERT_TRUE(pump_until([&] {
        source.serve();
        return source.finished;
    }));
    EXPECT_TRUE(source.finish.accepted);
    EXPECT_EQ(source.finish.action, source.atom("XdndActionCopy"));
    EXPECT_EQ(handler->text, "t:from outside");
}

TEST_F(xdnd_test, dropped_file_uris_become_file_drops_and_refused_forms_deliver_nothing) {
    struct row {
        const char* list;
        std::vector<std::string> paths;
    };
    const row rows[] = {
        {"file:///x/a%20b\r\n", {"/x/a b"}},
        {"file://host/x\r\n", {}},
        {"file:///x/%00\r\n", {}},
    };
    text_window_handler* handler = open("files");
    XSync(peer, False);
    const Window target = find_window(peer, "files");
    const point frame = origin_of(peer, target);
    for (const row& r : rows) {
        SCOPED_TRACE(r.list);
        handler->dropped_paths.clear();
        raw_source source(peer, "text/uri-list", r.list);
        source.enter(target);
        // A file drop is a copy, even where the source asks for a move.
        source.position(target, {frame.x + 20, frame.y + 30}, "XdndActionMove");
        ASSERT_TRUE(pump_until([&] {
            source.serve();
            return !source.statuses.empty();
        }));
        EXPECT_TRUE(source.statuses[0].accepted);
        EXPECT_EQ(source.statuses[0].action, source.atom("XdndActionCopy"));
        source.drop(target);
        ASSERT_TRUE(pump_until([&] {
            source.serve();
            return source.finished;
        }));
        EXPECT_EQ(source.finish.accepted, !r.paths.empty());
        EXPECT_EQ(handler->dropped_paths, r.paths);
        const auto drops = logs.front().of_kind(px_event_file_drop);
        if (!r.paths.empty()) {
            ASSERT_FALSE(drops.empty());
            EXPECT_EQ(drops.back().drop.position.x, 20.5);
            EXPECT_EQ(drops.back().drop.position.y, 30.5);
        }
    }
    // File lists never reach the text drop path.
    EXPECT_TRUE(handler->positions.empty());
    EXPECT_EQ(handler->drops, 0);
}

} // namespace
