// The clipboard on a real X server: a second program copies and pastes a mebibyte with a private
// block through incremental transfers, xclip reads what we copied, and other owners' selections
// (Latin-1 only, an image only, one that never answers) read as a program would expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "clipboard_peer/clipboard_pattern.h"
#include "platform/clipboard/clipboard_source.h"
#include "platform/px_clipboard.h"
#include "platform/support/xvfb_session.h"
#include "support/run_command.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using test_support::clipboard_pattern_block;
using test_support::clipboard_pattern_text;
using test_support::command_output;
using test_support::on_path;
using test_support::xvfb_session;

const char* const peer_extra_type = "quillon-extra";
// Also the size of each chunk an endless owner sends, so its chunk count can be compared directly
// with a cap given in MiB.
constexpr size_t mebibyte = size_t(1) << 20;
constexpr size_t block_size = 300000;

// The clipboard peer copying, until it goes: it serves the selection until its input closes.
class copying_peer {
public:
    // Forks the peer with its standard input and output on pipes, and returns only once it has
    // announced itself, so a test may read the selection straight away. It returns false if the
    // peer exits, says something else, or is silent for ten seconds.
    bool start(const std::vector<std::string>& arguments) {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return false;
        std::vector<std::string> argv{test_support::test_binary("clipboard_peer")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            // The child must drop its own copy of the input pipe's write end. If it kept one,
            // closing the parent's end would not produce end of file, and the peer would not see
            // its input close.
            close(input[0]), close(input[1]), close(output[0]), close(output[1]);
            std::vector<char*> raw;
            for (std::string& a : argv)
                raw.push_back(a.data());
            // execv finds the end of the arguments by a null pointer. The others point into argv's
            // strings, which stay alive until the program is replaced.
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            // Reached only if execv fails. _exit ends the child without running the test program's
            // exit handlers or flushing buffers copied from the parent.
            _exit(127);
        }
        // With the parent's copy of the output pipe's write end closed, a peer that dies gives end
        // of file, and the loop below stops instead of waiting out its time.
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
        // It prints "ready" once it owns the selection.
        std::string said;
        char c = 0;
        pollfd fd{output_, POLLIN, 0};
        // Reading byte by byte stops exactly at the newline. The ten seconds apply to each byte,
        // not to the whole line.
        while (said.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0 && read(output_, &c, 1) == 1)
            said += c;
        return said == "ready\n";
    }
    ~copying_peer() {
        if (pid_ <= 0)
            return;
        // Closing the pipe is the signal to quit. The peer then has 100 waits of 50 ms, about five
        // seconds, before it is killed.
        close(input_);
        close(output_);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(50000);
        // If the loop already collected the child, this waitpid fails with -1 instead of returning
        // 0, so no signal goes to a process id that may have been reused.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Runs the command while the main loop keeps serving our selections.
command_output run_while_serving(const std::vector<std::string>& argv) {
    // The command has to run on another thread: it asks this process for the selection, and the
    // request is answered only while the loop below pumps messages. std::launch::async is needed
    // because a deferred task would not start under wait_for, and the loop would not end.
    std::future<command_output> running =
        std::async(std::launch::async, [argv] { return test_support::run_command(argv); });
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        px_pump_message_loop(10);
    return running.get();
}

std::string xclip_read(const char* selection, const char* target) {
    const command_output out = run_while_serving({"xclip", "-o", "-selection", selection, "-t", target});
    // A failure comes back as text, so the comparison in the test prints xclip's own error
    // message.
    return out.exit_code == 0 ? out.out : "<xclip failed: " + out.err + ">";
}

// The type of the property an owner answers a conversion with, as a plain Xlib client sees it.
std::string answer_type(Display* display, const char* selection, const char* target) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "TEST_ANSWER", False);
    XConvertSelection(display, XInternAtom(display, selection, False), XInternAtom(display, target, False),
                      property, window, CurrentTime);
    std::string type = "<no answer>";
    XEvent event;
    for (int i = 0; i < 200; ++i) {
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            Atom actual = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // One unit of data is enough, as only the type matters. The property is not deleted:
            // for an INCR answer, deletion is what asks the owner for the first chunk, so the
            // transfer stays unstarted.
            XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &actual, &format,
                               &count, &after, &data);
            if (data)
                XFree(data);
            type = "<refused>";
            if (char* name = actual == None ? nullptr : XGetAtomName(display, actual)) {
                type = name;
                XFree(name);
            }
            break;
        }
        usleep(10000);
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    return type;
}

// How another program's owner behaves.
enum class owner_mode {
    answers,
    silent,         // never answers
    endless_chunks, // answers every target incrementally with 1 MiB chunks that never end
    slow_chunks,    // answers every target incrementally, one byte every 300 ms, ending after 10
    stale_writer,   // after each answer also writes "stale" where it answered the request before
    unknown_target, // lists an atom the server does not know among its targets
};

// Another program owning CLIPBOARD on its own connection, offering the given targets.
class raw_owner {
public:
    raw_owner(const std::string& display_name, std::map<std::string, std::string> targets,
              owner_mode mode = owner_mode::answers)
        : targets_(std::move(targets)), mode_(mode) {
        std::promise<bool> owning;
        std::future<bool> ready = owning.get_future();
        thread_ = std::thread([this, display_name, &owning] { run(display_name, owning); });
        // Waits until the thread has reported whether it got the selection, so a test can check
        // ready() and read at once.
        ready_ = ready.get();
    }
    ~raw_owner() {
        // The thread looks at the flag between polls of at most 20 ms, so the join is short. It
        // also works when the display could not be opened, since the thread has then simply
        // returned.
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    int requests() const { return requests_; }

private:
    void run(const std::string& display_name, std::promise<bool>& owning) {
        Display* display = XOpenDisplay(display_name.c_str());
        if (!display) {
            owning.set_value(false);
            return;
        }
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        // XSetSelectionOwner reports nothing back, so ownership is confirmed by asking the server.
        owning.set_value(XGetSelectionOwner(display, clipboard) == window);
        while (!stop_) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest)
                    serve(display, event.xselectionrequest);
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
                    send_chunk(display, event.xproperty);
            }
            // The delay is kept as a due time instead of a sleep, so requests are still served and
            // the stop flag is still seen while a chunk is pending.
            if (slow_due_ && std::chrono::steady_clock::now() >= *slow_due_) {
                slow_due_.reset();
                // Ten chunks of one byte, then an empty one, which marks the end of an incremental
                // transfer.
                const std::string chunk = chunks_ < 10 ? "s" : "";
                XChangeProperty(display, slow_window_, slow_property_, chunk_type_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(chunk.data()), int(chunk.size()));
                XFlush(display);
                ++chunks_;
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 20);
        }
        XCloseDisplay(display);
    }

    // Answers one request in the order X expects: first the data goes into the requestor's
    // property, then SelectionNotify tells it to look. Requests are counted before the mode is
    // checked, so a silent owner's are counted too.
    void serve(Display* display, const XSelectionRequestEvent& request) {
        ++requests_;
        if (mode_ == owner_mode::silent)
            return;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property;
        char* name = XGetAtomName(display, request.target);
        const std::string target = name ? name : "";
        XFree(name);
        if (target == "TARGETS") {
            // Xlib takes 32-bit property items as an array of long, even where long has 64 bits,
            // so the atoms are not stored in a narrower type.
            std::vector<long> atoms{long(XInternAtom(display, "TARGETS", False))};
            for (const auto& [offered, bytes] : targets_)
                atoms.push_back(long(XInternAtom(display, offered.c_str(), False)));
            if (mode_ == owner_mode::unknown_target)
                atoms.insert(atoms.begin() + 1, 0x1FFFFFF0);
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        } else if ((mode_ == owner_mode::endless_chunks || mode_ == owner_mode::slow_chunks) &&
                   targets_.count(target)) {
            // Selected before INCR is written, so the requestor's deletion of that property can't
            // slip by unseen.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            const long size = 1;
            XChangeProperty(display, request.requestor, request.property, XInternAtom(display, "INCR", False),
                            32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
            // Kept for the chunks: the INCR property carries the type INCR, while each chunk has
            // to carry the type that was asked for.
            chunk_type_ = request.target;
        } else if (auto found = targets_.find(target); found != targets_.end()) {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(found->second.data()),
                            int(found->second.size()));
        } else {
            // A reply with the property None is how an owner refuses a target.
            reply.xselection.property = None;
        }
        if (mode_ == owner_mode::stale_writer) {
            // Like an owner whose earlier transfer is still running: it writes where it answered
            // before, after this answer and before telling the requestor about it.
            if (last_requestor_ != None) {
                const std::string stale = "stale";
                XChangeProperty(display, last_requestor_, last_property_,
                                XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(stale.data()), int(stale.size()));
            }
            last_requestor_ = request.requestor;
            last_property_ = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }

    // In slow mode this only notes where and when to write, and run sends the byte 300 ms later.
    // Otherwise the next mebibyte goes out at once, so the chunk count equals the number of times
    // the requestor asked for more.
    void send_chunk(Display* display, const XPropertyEvent& deleted) {
        if (mode_ == owner_mode::slow_chunks) {
            slow_window_ = deleted.window;
            slow_property_ = deleted.atom;
            slow_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            return;
        }
        const std::string chunk(mebibyte, 'x');
        XChangeProperty(display, deleted.window, deleted.atom, chunk_type_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(chunk.data()), int(chunk.size()));
        XFlush(display);
        ++chunks_;
    }

public:
    int chunks() const { return chunks_; }

private:
    std::map<std::string, std::string> targets_;
    owner_mode mode_;
    Atom chunk_type_ = None;
    // Atomic because the tests read it from their own thread while the owner is still serving.
    std::atomic<int> chunks_{0};
    std::optional<std::chrono::steady_clock::time_point> slow_due_;
    Window slow_window_ = None;
    Atom slow_property_ = None;
    Window last_requestor_ = None;
    Atom last_property_ = None;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

class xvfb_clipboard : public ::testing::Test {
protected:
    // A missing Xvfb skips the test, but a missing xclip on a machine that has Xvfb fails it. The
    // backend's name is checked so that the tests can't pass against a clipboard other than the
    // X11 one.
    void SetUp() override {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(on_path("xclip")) << "xclip is needed to read what we copied";
        ASSERT_TRUE(session_.start()) << "Xvfb or the platform did not start";
        ASSERT_STREQ(px_backend_name(), "x11");
    }

    xvfb_session session_;
};

TEST_F(xvfb_clipboard, a_mebibyte_and_a_private_block_cross_to_another_program_whole) {
    copying_peer owner;
    ASSERT_TRUE(owner.start({"copy", "0", "", std::to_string(mebibyte), std::to_string(block_size)}));
    // Both are larger than one request: they go incrementally.
    EXPECT_EQ(answer_type(session_.peer, "CLIPBOARD", "UTF8_STRING"), "INCR");
    // answer_type destroys its window with the transfer only begun, so the paste below also shows
    // that the owner copes with abandoned transfers.
    EXPECT_EQ(answer_type(session_.peer, "CLIPBOARD", peer_extra_type), "INCR");
    EXPECT_EQ(answer_type(session_.peer, "CLIPBOARD", "MULTIPLE"), "<refused>");

    // Blocking this thread is fine here: the selection belongs to the peer process, so this
    // process has nothing to serve meanwhile.
    const command_output pasted =
        test_support::run_command({test_support::test_binary("clipboard_peer"), "paste", "0",
                                   std::to_string(mebibyte), std::to_string(block_size)});
    EXPECT_EQ(pasted.out, "read 1 text " + std::to_string(mebibyte) + " same extra " +
                              std::to_string(block_size) + " same\n");
    EXPECT_EQ(pasted.exit_code, 0) << pasted.err;

    // This process reads it the same way, and xclip too.
    std::string text, extra;
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, peer_extra_type, &extra));
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not a mebibyte of text.
    EXPECT_TRUE(text == clipboard_pattern_text(mebibyte)) << text.size();
    EXPECT_TRUE(extra == clipboard_pattern_block(block_size)) << extra.size();
    EXPECT_TRUE(xclip_read("clipboard", "UTF8_STRING") == clipboard_pattern_text(mebibyte));
}

TEST_F(xvfb_clipboard, xclip_reads_our_text_html_and_selection) {
    const std::string html = "<b>caf\xC3\xA9</b>";
    px_copy_to_clipboard(px_clipboard_t::system, html, "text/html", peer_extra_type, "block");
    px_copy_to_clipboard(px_clipboard_t::selection, "selected \xE2\x82\xAC", "", "", "");
    EXPECT_EQ(
        xclip_read("clipboard", "TARGETS"),
        "TARGETS\nUTF8_STRING\ntext/plain;charset=utf-8\ntext/plain\nSTRING\ntext/html\nquillon-extra\n");
    EXPECT_EQ(xclip_read("clipboard", "UTF8_STRING"), html);
    EXPECT_EQ(xclip_read("clipboard", "text/html"), html);
    // The same text in Latin-1: é is the single byte E9 here, against C3 A9 in the UTF-8 targets.
    EXPECT_EQ(xclip_read("clipboard", "STRING"), "<b>caf\xE9</b>");
    // The count 5 in four bytes, low byte first, then the five bytes of "block": nine in all,
    // given explicitly because of the NULs.
    EXPECT_EQ(xclip_read("clipboard", peer_extra_type), std::string("\x05\0\0\0block", 9));
    EXPECT_EQ(xclip_read("primary", "UTF8_STRING"), "selected \xE2\x82\xAC");

    // Another program's copy takes CLIPBOARD over; PRIMARY stays ours.
    {
        copying_peer other;
        ASSERT_TRUE(other.start({"copy", "0", "", "100", "0"}));
        std::string text, extra = "stale";
        EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, peer_extra_type, &extra));
        EXPECT_EQ(text, clipboard_pattern_text(100));
        // The new owner offers no private block, so the old string is cleared and our earlier
        // "block" is not returned.
        EXPECT_EQ(extra, "");
        EXPECT_TRUE(px_read_clipboard(px_clipboard_t::selection, &text, "", nullptr));
        EXPECT_EQ(text, "selected \xE2\x82\xAC");
    }
}

// Counts its calls through user_data, which must point to an int, so the test can show that the
// count stays 0.
void never_called(void* user_data, const std::string&, const std::string&) {
    ++*static_cast<int*>(user_data);
}

TEST_F(xvfb_clipboard, other_owners_latin1_and_image_only) {
    {
        // The "5" is a literal of its own because it would otherwise be taken as another hex digit
        // of the escape before it.
        raw_owner latin1(session_.display_name, {{"STRING", "na\xEFve \xA3"
                                                            "5"}});
        ASSERT_TRUE(latin1.ready());
        std::string text;
        EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
        EXPECT_EQ(text, "na\xC3\xAFve \xC2\xA3"
                        "5");
    }
    {
        test_support::log_capture log;
        // The owner does not list TARGETS in its map; serve puts it first in its answer, which is
        // why the logged list starts with it.
        raw_owner image(session_.display_name, {{"image/png", "\x89PNG\r\n"}});
        ASSERT_TRUE(image.ready());
        int calls = 0;
        EXPECT_FALSE(px_paste_from_clipboard(never_called, &calls, px_clipboard_t::system, peer_extra_type));
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(
            log.contains("Unable to extract text from the clipboard, available formats: TARGETS, image/png"));
    }
}

// The cap on another program's data, lowered for the test and put back after it.
class foreign_limit_guard {
public:
    // saved_ is set by its default initializer, before this body runs, so it holds the limit from
    // before the change.
    explicit foreign_limit_guard(size_t bytes) { set_foreign_clipboard_limit(bytes); }
    ~foreign_limit_guard() { set_foreign_clipboard_limit(saved_); }

private:
    size_t saved_ = foreign_clipboard_limit();
};

TEST_F(xvfb_clipboard, another_programs_data_is_capped) {
    EXPECT_EQ(foreign_clipboard_limit(), size_t(64) << 20);
    const foreign_limit_guard limit(size_t(2) << 20);
    test_support::log_capture log;
    {
        // The empty text is not sent: in this mode serve only checks that the target is in the
        // map, and the data comes from send_chunk.
        raw_owner endless(session_.display_name, {{"UTF8_STRING", ""}}, owner_mode::endless_chunks);
        ASSERT_TRUE(endless.ready());
        std::string text = "unchanged";
        EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
        EXPECT_EQ(text, "unchanged");
        // The third mebibyte is where it stopped asking.
        EXPECT_EQ(endless.chunks(), 3);
    }
    EXPECT_EQ(log.count_starting_with("Clipboard data over 2 MiB refused"), 1);
    // The owner did list a text target, so the failure is logged as text that could not be
    // fetched, not as a clipboard without text.
    EXPECT_EQ(log.count_starting_with("Unable to lock CF_UNICODETEXT"), 1);
    {
        // At once rather than incrementally: the same cap.
        raw_owner large(session_.display_name, {{"UTF8_STRING", std::string((size_t(5) << 20) / 2, 'y')}});
        ASSERT_TRUE(large.ready());
        std::string text = "unchanged";
        EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
        EXPECT_EQ(text, "unchanged");
    }
    EXPECT_EQ(log.count_starting_with("Clipboard data over 2 MiB refused"), 2);
}

TEST_F(xvfb_clipboard, a_silent_owner_is_given_up_and_other_events_wait) {
    handler_log log;
    px_window_t* window = px_create_window(std::make_unique<recording_handler>(log), nullptr, 200, 100,
                                           "Clipboard wait", rgba8{0xFF808080}, 0);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    // The window has to be mapped and painted first, so that later lines in the log come from the
    // close request and not from start-up.
    for (int i = 0; i < 100 && log.paints == 0; ++i)
        px_pump_message_loop(20);
    const Window frame = test_support::find_window(session_.peer, "Clipboard wait");
    ASSERT_NE(frame, 0u);

    test_support::log_capture clipboard_log;
    raw_owner silent(session_.display_name, {{"UTF8_STRING", "never sent"}}, owner_mode::silent);
    ASSERT_TRUE(silent.ready());
    // The close request is on our connection before the read starts; the read must leave it queued.
    test_support::send_close(session_.peer, frame);
    // Waits until the server has handled the send. Without it the request might arrive only after
    // the read, and the check would prove nothing.
    XSync(session_.peer, False);
    log.clear();
    std::string text = "unchanged";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The wait is two seconds; the lower bound leaves a little room for timer inaccuracy and the
    // upper one for a busy machine.
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 4.0);
    EXPECT_EQ(silent.requests(), 1); // TARGETS, never answered
    // An empty log shows that the read waited for its own answer without dispatching the close
    // request to the handler.
    EXPECT_TRUE(log.lines.empty());
    // Not an empty clipboard: one that could not be looked at.
    EXPECT_EQ(clipboard_log.count_starting_with("Unable to open clipboard"), 1);
    EXPECT_EQ(clipboard_log.count_starting_with("Unable to extract text"), 0);

    const auto closing = [&] {
        return std::find(log.lines.begin(), log.lines.end(), "close_request") != log.lines.end();
    };
    // Once messages are pumped again, the request must still be there. The loop gives it up to 100
    // rounds of 20 ms.
    for (int i = 0; i < 100 && !closing(); ++i)
        px_pump_message_loop(20);
    EXPECT_TRUE(closing());
}

TEST_F(xvfb_clipboard, one_read_waits_two_seconds_in_all) {
    // Each chunk comes well within the time-out, but the whole transfer would take over three seconds.
    raw_owner slow(session_.display_name, {{"UTF8_STRING", ""}}, owner_mode::slow_chunks);
    ASSERT_TRUE(slow.ready());
    std::string text = "unchanged";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 2.9);
    EXPECT_EQ(text, "unchanged");
}

// Serves our selections until the peer connection has an event of the type for the window; false
// when none came within two seconds.
bool serve_until(Display* peer, Window window, int type, XEvent& event) {
    for (int i = 0; i < 200; ++i) {
        XSync(peer, False);
        if (XCheckTypedWindowEvent(peer, window, type, &event))
            return true;
        px_pump_message_loop(10);
    }
    return false;
}

// The type of a window's property; None when it is not there.
Atom property_type(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for zero bytes and does not delete, so looking at the type does not tell the owner to
    // go on with a transfer.
    XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data)
        XFree(data);
    return type;
}

TEST_F(xvfb_clipboard, a_new_request_on_the_property_of_an_unfinished_transfer_ends_it) {
    px_copy_to_clipboard(px_clipboard_t::system, clipboard_pattern_text(mebibyte), "", "", "");
    Display* peer = session_.peer;
    const Window window = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    // Without this mask the peer gets no PropertyNotify and the arrival of a chunk could not be
    // seen. SelectionNotify is sent to the window directly and needs no mask.
    XSelectInput(peer, window, PropertyChangeMask);
    const Atom clipboard = XInternAtom(peer, "CLIPBOARD", False);
    const Atom property = XInternAtom(peer, "TEST_ANSWER", False);
    const Atom utf8 = XInternAtom(peer, "UTF8_STRING", False);
    XEvent event;

    // The text starts incrementally and one chunk comes; then the requestor asks for TARGETS on the
    // same property instead of taking the rest.
    XConvertSelection(peer, clipboard, utf8, property, window, CurrentTime);
    ASSERT_TRUE(serve_until(peer, window, SelectionNotify, event));
    EXPECT_EQ(property_type(peer, window, property), XInternAtom(peer, "INCR", False));
    // Deleting the INCR property tells the owner to send the first chunk.
    XDeleteProperty(peer, window, property);
    // The INCR property's own arrival and its deletion come first.
    for (bool deleted = false, chunk = false; !chunk;) {
        ASSERT_TRUE(serve_until(peer, window, PropertyNotify, event));
        // Three events come in turn: the new value for INCR leaves both flags false, our deletion
        // sets deleted, and the next new value is the chunk. chunk is worked out before deleted is
        // updated, so one event can't count as both.
        chunk = deleted && event.xproperty.state == PropertyNewValue;
        deleted = deleted || event.xproperty.state == PropertyDelete;
    }
    EXPECT_EQ(property_type(peer, window, property), utf8);
    // The chunk is left in place, so the old transfer is still waiting for a deletion of this same
    // property when the new request arrives.
    XConvertSelection(peer, clipboard, XInternAtom(peer, "TARGETS", False), property, window, CurrentTime);
    ASSERT_TRUE(serve_until(peer, window, SelectionNotify, event));
    EXPECT_EQ(property_type(peer, window, property), XA_ATOM);

    // Taking the answer must not bring the rest of the text.
    XDeleteProperty(peer, window, property);
    // About 200 ms of serving gives a wrongly continued transfer time to write before the property
    // is checked.
    for (int i = 0; i < 20; ++i) {
        XSync(peer, False);
        px_pump_message_loop(10);
    }
    EXPECT_EQ(property_type(peer, window, property), None);
    XDestroyWindow(peer, window);
    XSync(peer, False);
}

TEST_F(xvfb_clipboard, an_unknown_target_hides_none_of_the_others) {
    raw_owner owner(session_.display_name, {{"UTF8_STRING", "text"}}, owner_mode::unknown_target);
    ASSERT_TRUE(owner.ready());
    std::string text;
    // The list holds TARGETS, the unknown atom and then UTF8_STRING, so the text is found only if
    // the reader gets past the atom it can't name.
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    EXPECT_EQ(text, "text");
}

TEST_F(xvfb_clipboard, a_late_write_for_an_earlier_request_misses_the_next_answer) {
    raw_owner owner(session_.display_name, {{"UTF8_STRING", "fresh"}}, owner_mode::stale_writer);
    ASSERT_TRUE(owner.ready());
    std::string text;
    // TARGETS is answered first. While answering the text request, the owner also writes "stale"
    // to the place used for TARGETS, so "fresh" survives only if the reader gives each request a
    // place of its own.
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    EXPECT_EQ(text, "fresh");
    EXPECT_EQ(owner.requests(), 2); // TARGETS, then the text
}

} // namespace
