// Drag and drop on an Xvfb server: text dragged between two of our windows with XTest moves or
// copies by the keys held, and a source written with plain Xlib in the test drops text and file
// lists on our windows.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/px_clipboard.h"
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

using test_support::effects::copy;
using test_support::effects::move;

// A position in pixels. Positions on the screen count from the root window's corner, as XTest and
// the drag protocol expect.
struct point {
    int x;
    int y;
};

// The top-left corner of a window's frame on the screen.
point origin_of(Display* display, Window window) {
    int x = 0, y = 0;
    // Xlib demands a place for the child window; the value is not used.
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// A drag protocol message (format 32) addressed to a window and sent straight to it.
void send_drag_message(Display* display, Window to, Atom type, std::array<long, 5> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// Another program dragging: owns XdndSelection on a window of its own connection, speaks to one
// target, serves one type and records the target's answers.
class raw_source {
public:
    // Takes the selection as soon as it is built, so the target can ask for data at any time after
    // the first message. The final sync makes the server know the window and its ownership before
    // any message names them.
    raw_source(Display* display, const char* type, std::string data)
        : display_(display), data_(std::move(data)) {
        type_ = XInternAtom(display, type, False);
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), window_, CurrentTime);
        XSync(display, False);
    }
    ~raw_source() { go_away(); }

    // The program ends mid-drag: its window goes without a leave.
    void go_away() {
        // Makes a second call harmless: a test may end the source early and the destructor still
        // runs.
        if (!window_)
            return;
        // The server also drops the selection when its owner window is destroyed, so later
        // requests for the data find no owner.
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }

    // What the target said in a status or finish message. The action is an atom, None when there
    // is none.
    struct answer {
        bool accepted;
        Atom action;
    };
    std::vector<answer> statuses;
    bool finished = false;
    answer finish{false, None};

    // The protocol version, 5, goes in the top byte. The lowest bit stays clear, which says that
    // the types fit in the message itself: one here, with the other two slots zero.
    void enter(Window target) { send(target, "XdndEnter", 5L << 24, long(type_), 0, 0); }
    // The point is in root coordinates, packed with x in the upper 16 bits and y in the lower: 50,
    // 40 becomes 50 * 65536 + 40 = 3276840.
    void position(Window target, point at, const char* action) {
        send(target, "XdndPosition", 0, (long(at.x) << 16) | at.y, CurrentTime, long(atom(action)));
    }
    void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }
    void leave(Window target) { send(target, "XdndLeave", 0, 0, 0, 0); }

    // False: data requests are taken but never answered.
    bool answers = true;
    // Set even when the request goes unanswered, so a test can tell that the target is now waiting
    // for data.
    bool requested = false;

    // Answers data requests and takes the target's messages.
    void serve() {
        // Handles just the events that have arrived and never blocks, as our own message loop runs
        // on the same thread. Callers therefore repeat it from within their wait.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) {
                requested = true;
                if (!answers)
                    continue;
                const XSelectionRequestEvent& request = event.xselectionrequest;
                // The zeroed event leaves the property at None, which tells the requestor that the
                // conversion was refused. It is only filled in for the one type this source
                // serves.
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                if (request.target == type_) {
                    // The data is written before the notice is sent, so the requestor finds it
                    // when the notice arrives.
                    XChangeProperty(display_, request.requestor, request.property, type_, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data_.data()), int(data_.size()));
                    reply.xselection.property = request.property;
                }
                XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
            } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
                // Bit 0 of the second long is the acceptance; the action of a status message comes
                // last, after the rectangle fields.
                statuses.push_back({(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[4])});
            } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
                finished = true;
                // A finish message has no rectangle, so its action sits directly after the flags.
                finish = {(event.xclient.data.l[1] & 1) != 0, Atom(event.xclient.data.l[2])};
            }
        }
        XFlush(display_);
    }

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

private:
    // The first long of each message names the source's window, which is where the target sends
    // its answers.
    void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
        send_drag_message(display_, target, atom(type), {long(window_), l1, l2, l3, l4});
    }

    Display* display_;
    Window window_ = 0;
    Atom type_ = None;
    std::string data_;
};

// Another program's drop target behind a proxy: the window under the pointer names an unmapped
// proxy window, which takes the messages, fetches the text and finishes as told.
class raw_proxy_target {
public:
    // Builds a visible 100 by 100 window and a proxy that is never mapped. Override-redirect keeps
    // a window manager from moving the visible one, so it stays at the point asked for.
    raw_proxy_target(Display* display, point at, bool accept, const char* finish_action)
        : display_(display), accept_(accept), finish_action_(finish_action) {
        const Window root = DefaultRootWindow(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window_ = XCreateWindow(display, root, at.x, at.y, 100, 100, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
        proxy_ = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        // Xlib takes 32-bit property data as an array of long, even where a long has 64 bits.
        const long version = 5;
        XChangeProperty(display, proxy_, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        // The proxy must name itself as well: that is how a source tells a living proxy from a
        // property left behind by a program that has gone.
        for (Window w : {window_, proxy_})
            XChangeProperty(display, w, atom("XdndProxy"), XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&proxy_), 1);
        XMapRaised(display, window_);
        XSync(display, False);
    }
    ~raw_proxy_target() {
        XDestroyWindow(display_, window_);
        XDestroyWindow(display_, proxy_);
        XSync(display_, False);
    }

    // The type names from the enter message, in the source's order.
    std::vector<std::string> offered;
    int positions = 0;
    std::string received;
    bool finished = false;
    // Called after the first status went out.
    std::function<void()> on_status;

    void serve() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // The messages are sent to the proxy, but their window field still names the window
            // under the pointer, so that is the one compared. The data goes the other way and
            // arrives on the proxy.
            if (event.type == ClientMessage && event.xclient.window == window_)
                on_message(event.xclient);
            else if (event.type == SelectionNotify && event.xselection.requestor == proxy_)
                on_data(event.xselection);
        }
        XFlush(display_);
    }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    void on_message(const XClientMessageEvent& message) {
        // Each message carries the source's window first; it is kept because the answer to a drop
        // is only sent later, when the data has come.
        source_ = Window(message.data.l[0]);
        if (message.message_type == atom("XdndEnter")) {
            // Longs 2 to 4 hold up to three types, and an unused slot is zero. The names come from
            // Xlib and have to be freed.
            for (int i = 2; i < 5; ++i) {
                if (char* name =
                        message.data.l[i] ? XGetAtomName(display_, Atom(message.data.l[i])) : nullptr) {
                    offered.push_back(name);
                    XFree(name);
                }
            }
        } else if (message.message_type == atom("XdndPosition")) {
            // The status promises a move when it accepts, whatever the finish will say later. The
            // empty rectangle sets no area in which positions could be left out.
            reply("XdndStatus", accept_ ? 1 : 0, 0, 0, long(accept_ ? atom("XdndActionMove") : None));
            // The counter is tested before it goes up, so the callback runs for the first position
            // alone, and after its status was sent.
            if (positions++ == 0 && on_status)
                on_status();
        } else if (message.message_type == atom("XdndDrop")) {
            // Asks for the text with the time from the drop message and has it stored on the
            // proxy. The answer comes back through serve() and ends in on_data().
            XConvertSelection(display_, atom("XdndSelection"), atom("UTF8_STRING"), atom("DATA"), proxy_,
                              Time(message.data.l[2]));
        }
    }

    void on_data(const XSelectionEvent& event) {
        if (event.property != None) {
            Atom type;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Reads the property and deletes it in the same call. The length counts units of four
            // bytes, so up to 4 MiB fit.
            XGetWindowProperty(display_, proxy_, event.property, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data);
            if (data) {
                received.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
        }
        // Success means that some text arrived. The action is the one given to the constructor and
        // may differ from the move promised earlier, which lets a test finish as a copy what was
        // accepted as a move.
        reply("XdndFinished", received.empty() ? 0 : 1, long(atom(finish_action_)), 0, 0);
        finished = true;
    }

    void reply(const char* type, long l1, long l2, long l3, long l4) {
        send_drag_message(display_, source_, atom(type), {long(window_), l1, l2, l3, l4});
    }

    Display* display_;
    bool accept_;
    const char* finish_action_;
    Window window_ = 0;
    Window proxy_ = 0;
    Window source_ = 0;
};

class xdnd_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        peer = session.peer;
    }

    // Opens a window and waits until it is painted and the second connection can find it by title.
    // The window owns the handler; the returned pointer is a plain view of it, so it must not
    // outlive the window. Titles have to be unique among the open windows, or the search could
    // meet the wrong one.
    text_window_handler* open(const std::string& title, std::string text = {}) {
        // The handler keeps using its log while more windows are opened. A deque leaves references
        // to its elements valid when it grows at the end; a vector could move them.
        handler_log& log = logs.emplace_back();
        auto owned = std::make_unique<text_window_handler>(log, std::move(text));
        text_window_handler* handler = owned.get();
        px_window_t* window =
            px_create_window(std::move(owned), nullptr, 200, 150, title.c_str(), rgba8{0xFFFFFFFF}, 0);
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

// A drag that goes wrong would keep its loop, and the test, waiting: after a few seconds Escape ends
// it and the button comes up.
class drag_guard {
public:
    explicit drag_guard(Display* peer)
        : timeout_(px_set_cancellable_timeout(
              [peer] {
                  const KeyCode escape = XKeysymToKeycode(peer, XK_Escape);
                  XTestFakeKeyEvent(peer, escape, True, CurrentTime);
                  XTestFakeKeyEvent(peer, escape, False, CurrentTime);
                  XTestFakeButtonEvent(peer, 1, False, CurrentTime);
                  XFlush(peer);
              },
              5000)) {}
    // A test that finishes in time must not have the key press and button release land in the next
    // one.
    ~drag_guard() { px_cancel_timeout(timeout_); }
    // A copy would cancel the same timeout a second time.
    drag_guard(const drag_guard&) = delete;
    drag_guard& operator=(const drag_guard&) = delete;

private:
    SP<ref_counted> timeout_;
};

// Starts a drag of the handler's text with the pointer at a point of its window; the rest happens
// in the callbacks while the drag loop runs.
void press_and_start_drag(Display* peer, point at) {
    XTestFakeMotionEvent(peer, 0, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    // Moving 10 pixels with the button held is what turns the press into a drag.
    XTestFakeMotionEvent(peer, 0, at.x + 10, at.y, CurrentTime);
    XSync(peer, False);
}

TEST_F(xdnd_test, text_dragged_between_our_windows_moves_copies_or_is_refused_by_the_keys) {
    // One way of ending a drag. The last field is the set of effects offered to the target at its
    // final position: Ctrl narrows copy and move to copy, while Shift asks for a move that a
    // copy-only source cannot give, leaving 0.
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
        // Windows of earlier rounds stay open, so each round needs titles of its own.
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
            // Put off with a zero timeout so that the pointer moves once the drag's own loop is
            // running, not while the drag is still being set up.
            px_set_timeout(
                [&] {
                    XTestFakeMotionEvent(peer, 0, in_b.x, in_b.y, CurrentTime);
                    XFlush(peer);
                },
                0);
        };
        bool ending = false;
        b->on_position = [&] {
            // Positions may come more than once; only the first may schedule the end, or the
            // button would be released repeatedly.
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
        const drag_guard guard(peer);
        press_and_start_drag(peer, in_a);
        ASSERT_TRUE(pump_until([&] { return a->drag_returned; }));
        // The key state lives in the server and would change the meaning of the next row's drag.
        if (held)
            XTestFakeKeyEvent(peer, held, False, CurrentTime);
        // Escape ended the drag with the button still down, so it is released here.
        if (r.escape)
            XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        XSync(peer, False);
        px_pump_message_loop(0);

        // Checked with ASSERT because front() and back() below need at least one position.
        ASSERT_FALSE(b->positions.empty());
        EXPECT_TRUE(b->positions.front().enter);
        EXPECT_EQ(b->positions.front().types, std::vector<std::string>{"text/plain"});
        EXPECT_EQ(b->positions.back().allowed, r.allowed_at_target);
        EXPECT_EQ(b->positions.front().point.x, 100);
        EXPECT_EQ(b->positions.front().point.y, 100);
        EXPECT_EQ(b->text, r.dropped ? "target:dragged text" : "target:");
        // Only a move takes the text out of the source; a copy, a refusal and a cancelled drag
        // leave it whole.
        EXPECT_EQ(a->text, r.moved ? "" : "dragged text");
        EXPECT_EQ(a->moved_types,
                  r.moved ? std::vector<std::string>{"text/plain"} : std::vector<std::string>{});
        // The drag passed over A itself first.
        EXPECT_GE(a->leaves, 1);
        // The source's last word to B may still be on its way.
        if (!r.dropped)
            EXPECT_TRUE(pump_until([&] { return b->leaves == 1; }));
    }
}

TEST_F(xdnd_test,
       another_programs_target_behind_a_proxy_gets_the_text_and_only_its_accepted_move_removes_it) {
    // What the target says and what must follow. The text can be delivered without being removed:
    // that is the accepted drag which finishes as a copy.
    struct row {
        const char* name;
        bool accept;
        const char* finish_action;
        bool delivered;
        bool moved;
    };
    const row rows[] = {
        {"accepted move", true, "XdndActionMove", true, true},
        {"accepted copy", true, "XdndActionCopy", true, false},
        {"refused at the position", false, "XdndActionMove", false, false},
    };
    int round = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string title = "source " + std::to_string(round++);
        text_window_handler* source = open(title, "outgoing");
        XSync(peer, False);
        const point frame = origin_of(peer, find_window(peer, title));
        // The other program's window lies over the right half of ours.
        raw_proxy_target target(peer, {frame.x + 100, frame.y}, r.accept, r.finish_action);
        // The drag keeps this thread in its own loop, so the target is served from that loop
        // whenever its connection has input.
        const int served = px_add_loop_source(ConnectionNumber(peer), [&] { target.serve(); });
        source->drag_out_effects = copy | move;
        source->on_drag_start = [&] {
            px_set_timeout(
                [&] {
                    XTestFakeMotionEvent(peer, 0, frame.x + 150, frame.y + 50, CurrentTime);
                    XFlush(peer);
                },
                0);
        };
        // The release goes over the same connection as the status, after it, so the server handles
        // the two in that order.
        target.on_status = [&] {
            XTestFakeButtonEvent(peer, 1, False, CurrentTime);
            XFlush(peer);
        };
        const drag_guard guard(peer);
        press_and_start_drag(peer, {frame.x + 10, frame.y + 10});
        // EXPECT and not ASSERT: a failure must still reach the removal of the loop source below,
        // as its callback refers to a target that dies with this round.
        EXPECT_TRUE(pump_until([&] { return source->drag_returned; }));
        px_remove_loop_source(served);

        EXPECT_EQ(target.offered,
                  (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}));
        EXPECT_GE(target.positions, 1);
        // A target that refused the position is never sent a drop, so it neither fetches the text
        // nor finishes.
        EXPECT_EQ(target.finished, r.accept);
        EXPECT_EQ(target.received, r.delivered ? "outgoing" : "");
        EXPECT_EQ(source->text, r.moved ? "" : "outgoing");
    }
}

// The effect is chosen anew at each position, and the drop uses the latest choice. The first
// position settles on a move, the second on a copy, and the finish must report the copy.
TEST_F(xdnd_test, a_drop_reports_the_effect_of_the_last_position) {
    text_window_handler* handler = open("target", "t:");
    XSync(peer, False);
    const Window target = find_window(peer, "target");
    const point frame = origin_of(peer, target);
    raw_source source(peer, "UTF8_STRING", "from outside");
    source.enter(target);
    source.position(target, {frame.x + 50, frame.y + 40}, "XdndActionMove");
    // Both sides run on this thread: the wait turns our loop and the source is served in between,
    // until the answer is back.
    ASSERT_TRUE(pump_until([&] {
        source.serve();
        return source.statuses.size() == 1;
    }));
    EXPECT_TRUE(source.statuses[0].accepted);
    EXPECT_EQ(source.statuses[0].action, source.atom("XdndActionMove"));
    ASSERT_EQ(handler->positions.size(), 1u);
    // The source sent root coordinates; the handler sees them relative to the window, so the
    // frame's corner has been taken off.
    EXPECT_EQ(handler->positions[0].point.x, 50);
    EXPECT_EQ(handler->positions[0].point.y, 40);
    EXPECT_EQ(handler->positions[0].allowed, int(copy | move));

    // From here the handler picks a copy although the source goes on asking for a move, so the
    // status must name the handler's choice.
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
    // A URI list and the paths it must give. Escapes are decoded, so %20 becomes a space; a URI
    // naming another host and one with an encoded zero byte give no path.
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
        // This holds for the refused forms too: they are accepted while hovering, and the refusal
        // only shows in the finish.
        EXPECT_TRUE(source.statuses[0].accepted);
        EXPECT_EQ(source.statuses[0].action, source.atom("XdndActionCopy"));
        source.drop(target);
        ASSERT_TRUE(pump_until([&] {
            source.serve();
            return source.finished;
        }));
        EXPECT_EQ(source.finish.accepted, !r.paths.empty());
        EXPECT_EQ(handler->dropped_paths, r.paths);
        // The fixture's first log belongs to the only window opened here. It collects over all
        // rows, so the latest drop is the one to look at.
        const auto drops = logs.front().of_kind(px_event_file_drop);
        if (!r.paths.empty()) {
            ASSERT_FALSE(drops.empty());
            // The event's position lies half a pixel in: the pointer at pixel 20 is reported as
            // 20.5.
            EXPECT_EQ(drops.back().drop.position.x, 20.5);
            EXPECT_EQ(drops.back().drop.position.y, 30.5);
        }
    }
    // File lists never reach the text drop path.
    EXPECT_TRUE(handler->positions.empty());
    EXPECT_EQ(handler->drops, 0);
}

TEST_F(xdnd_test, a_source_that_goes_away_mid_drag_leaves_the_window_and_the_next_drag_starts_fresh) {
    // The two moments at which the source vanishes: before the drop, or after it while the window
    // waits for data that will not come.
    struct row {
        const char* name;
        bool dropped; // gone while its data is awaited
    };
    const row rows[] = {{"while hovering", false}, {"after the drop", true}};
    text_window_handler* handler = open("target", "t:");
    XSync(peer, False);
    const Window target = find_window(peer, "target");
    const point frame = origin_of(peer, target);
    // Enters and offers a copy at a point: true once the window answered.
    const auto hover = [&](raw_source& source, point at) {
        source.enter(target);
        source.position(target, at, "XdndActionCopy");
        return pump_until([&] {
            source.serve();
            return !source.statuses.empty();
        });
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The handler lives through both rows, so leaves are counted from here.
        const int leaves = handler->leaves;
        handler->positions.clear();
        {
            raw_source source(peer, "UTF8_STRING", "lost");
            ASSERT_TRUE(hover(source, {frame.x + 50, frame.y + 40}));
            if (r.dropped) {
                // Set before the drop, since the request could otherwise be answered as soon as it
                // is served.
                source.answers = false;
                source.drop(target);
                ASSERT_TRUE(pump_until([&] {
                    source.serve();
                    return source.requested;
                }));
            }
            source.go_away();
        }
        // The window must notice the loss by itself, as no leave message was sent. Exactly one
        // leave is expected, and neither a drop nor a change of the text.
        EXPECT_TRUE(pump_until([&] { return handler->leaves == leaves + 1; }));
        EXPECT_EQ(handler->drops, 0);
        EXPECT_EQ(handler->text, "t:");

        raw_source next(peer, "UTF8_STRING", "next");
        ASSERT_TRUE(hover(next, {frame.x + 20, frame.y + 20}));
        // One position came from the lost source and one from the new source. The second must be
        // marked as an enter, which shows that nothing of the broken drag was carried over.
        ASSERT_EQ(handler->positions.size(), 2u);
        EXPECT_TRUE(handler->positions.back().enter);
        next.leave(target);
        ASSERT_TRUE(pump_until([&] { return handler->leaves == leaves + 2; }));
    }
}

// The clipboard and the drag share the X event dispatch: each keeps to its own selection.
TEST_F(xdnd_test, the_clipboard_serves_another_program_in_the_middle_of_a_drag_between_our_windows) {
    text_window_handler* a = open("source", "dragged text");
    text_window_handler* b = open("target", "target:");
    XSync(peer, False);
    const point frame_a = origin_of(peer, find_window(peer, "source"));
    const point frame_b = origin_of(peer, find_window(peer, "target"));
    const Window reader = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(peer, "TEST_PASTE", False);
    // The starting text and "<refused>" below tell a request that was never answered from one that
    // was turned down.
    std::string pasted = "<no answer>";

    // Once the drag runs, copy, let the other program paste, and only then go over B and drop.
    std::function<void()> poll = [&] {
        XEvent event;
        // Looks without blocking and tries again after 5 ms. Waiting here would stop the drag
        // loop, the very loop that has to answer the request.
        if (!XCheckTypedWindowEvent(peer, reader, SelectionNotify, &event)) {
            px_set_timeout(poll, 5);
            return;
        }
        pasted = "<refused>";
        if (event.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(peer, reader, property, 0, 1024, True, AnyPropertyType, &type, &format, &count,
                               &after, &data);
            if (data) {
                pasted.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
        }
        // The pointer only goes to the target after the paste was answered, so the clipboard was
        // served while the drag was still running.
        XTestFakeMotionEvent(peer, 0, frame_b.x + 100, frame_b.y + 100, CurrentTime);
        XFlush(peer);
    };
    a->drag_out_effects = copy | move;
    a->on_drag_start = [&] {
        // Copied from inside the drag, so our program owns the clipboard and the drag selection at
        // the same time when the request arrives.
        px_copy_to_clipboard(px_clipboard_t::system, "copied mid-drag", "", "", "");
        XConvertSelection(peer, XInternAtom(peer, "CLIPBOARD", False),
                          XInternAtom(peer, "UTF8_STRING", False), property, reader, CurrentTime);
        XFlush(peer);
        px_set_timeout(poll, 0);
    };
    bool ending = false;
    b->on_position = [&] {
        if (std::exchange(ending, true))
            return;
        px_set_timeout(
            [&] {
                XTestFakeButtonEvent(peer, 1, False, CurrentTime);
                XFlush(peer);
            },
            50);
    };
    {
        // The inner block ends the guard as soon as the drag is over, so its Escape cannot come
        // during the checks.
        const drag_guard guard(peer);
        press_and_start_drag(peer, {frame_a.x + 10, frame_a.y + 10});
        ASSERT_TRUE(pump_until([&] { return a->drag_returned; }));
    }
    XDestroyWindow(peer, reader);
    XSync(peer, False);

    EXPECT_EQ(pasted, "copied mid-drag");
    EXPECT_EQ(b->text, "target:dragged text");
    EXPECT_EQ(a->text, "");
    std::string text;
    // The drop must not have disturbed the clipboard: it still gives the text copied during the
    // drag.
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    EXPECT_EQ(text, "copied mid-drag");
}

} // namespace
