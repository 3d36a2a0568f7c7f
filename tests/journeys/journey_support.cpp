// The user's hands for the journeys: XTest keys and pointer, the clipboard, and git as the judge.
#include "journey_support.h"

#include "support/run_command.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace journey {

namespace {

// The key of one ASCII character and whether Shift goes with it (a US keyboard, as Xvfb's).
struct journey_key {
    KeySym symbol = NoSymbol;
    bool shift = false;
};

journey_key key_for_character(char c) {
    static const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static const std::string plain = "`1234567890-=[]\\;',./";
    if (c == '\n')
        return {XK_Return, false};
    if (c == ' ')
        return {XK_space, false};
    if (std::isalpha(static_cast<unsigned char>(c)))
        return {static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c))),
                std::isupper(static_cast<unsigned char>(c)) != 0};
    if (std::isdigit(static_cast<unsigned char>(c)))
        return {static_cast<KeySym>(c), false};
    if (const size_t at = shifted.find(c); at != std::string::npos)
        return {static_cast<KeySym>(plain[at]), true};
    return {static_cast<KeySym>(static_cast<unsigned char>(c)), false};
}

} // namespace

void press(Display* peer, const std::vector<KeySym>& chord) {
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
    XSync(peer, False);
}

void type_text(Display* peer, const std::string& text) {
    for (char c : text) {
        const journey_key key = key_for_character(c);
        if (key.shift)
            press(peer, {XK_Shift_L, key.symbol});
        else
            press(peer, {key.symbol});
        // The program reads each key before the next comes, as a typist's keys would.
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
}

void click_at(Display* peer, int x, int y, unsigned button) {
    XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(peer, button, True, CurrentTime);
    XTestFakeButtonEvent(peer, button, False, CurrentTime);
    XSync(peer, False);
}

void choose_menu_entry(Display* peer, KeySym heading, KeySym entry) {
    press(peer, {XK_Alt_L, heading});
    // The menu is open once the program has read the chord; the entry's letter goes to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    press(peer, {entry});
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string git_text(const std::string& repository, const std::vector<std::string>& arguments) {
    const test_support::command_output out = test_support::git(repository, arguments);
    if (out.exit_code != 0)
        return {};
    std::string text = out.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool wait_for_git(const std::string& repository, const std::vector<std::string>& arguments,
                  const std::string& expected, std::string* last, std::chrono::milliseconds limit) {
    std::string seen;
    const bool matched = wait_until(
        [&] {
            seen = git_text(repository, arguments);
            return seen == expected;
        },
        limit);
    if (last)
        *last = seen;
    return matched;
}

screen_box find_colour(const std::string& display, uint32_t rgb, const screen_box& within) {
    screen_box found{1 << 30, 1 << 30, -1, -1};
    const std::optional<test_support::window_dump> screen = test_support::take_screenshot(display);
    if (!screen)
        return {};
    const int x_end = std::min<int>(within.x1, static_cast<int>(screen->width()) - 1);
    const int y_end = std::min<int>(within.y1, static_cast<int>(screen->height()) - 1);
    for (int y = std::max(within.y0, 0); y <= y_end; ++y)
        for (int x = std::max(within.x0, 0); x <= x_end; ++x)
            if (screen->rgb(x, y) == rgb) {
                found.x0 = std::min(found.x0, x);
                found.y0 = std::min(found.y0, y);
                found.x1 = std::max(found.x1, x);
                found.y1 = std::max(found.y1, y);
            }
    return found.x1 < 0 ? screen_box{} : found;
}

std::unique_ptr<test_support::git_repository> make_repository() {
    auto repository = std::make_unique<test_support::git_repository>(std::vector<std::string>{"-b", "main"});
    repository->git({"config", "user.name", "Journey User"});
    repository->git({"config", "user.email", "journey@example.com"});
    repository->write("README", "journey\n");
    repository->commit_all("First commit");
    return repository;
}

corvane_window::corvane_window(const milestone::user_session& user, const std::string& repository)
    : peer_(user.peer()), program_({"corvane", repository}) {
    window_ = milestone::wait_for_window(peer_, repository + " - Corvane");
    if (!window_)
        return;
    // The repository is read after the window maps; the first input waits for its history.
    settle(std::chrono::milliseconds(1200));
    focus();
}

void corvane_window::focus() const {
    // Without a window manager nothing gives the window the keyboard; do what one would.
    XSetInputFocus(peer_, window_, RevertToParent, CurrentTime);
    XSync(peer_, False);
    settle(std::chrono::milliseconds(200));
}

clipboard_text::clipboard_text(const std::string& display, std::string text) : text_(std::move(text)) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_ || pipe(wake_) != 0)
        return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
    XSync(display_, False);
    owned_ = XGetSelectionOwner(display_, clipboard) == window_;
    if (owned_)
        server_ = std::thread([this] { serve(); });
}

clipboard_text::~clipboard_text() {
    if (server_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
        server_.join();
    }
    for (int fd : wake_)
        if (fd >= 0)
            close(fd);
    if (display_)
        XCloseDisplay(display_);
}

void clipboard_text::serve() {
    const Atom targets = XInternAtom(display_, "TARGETS", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom text_atom = XInternAtom(display_, "TEXT", False);
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Atom property = request.property != None ? request.property : request.target;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = property;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8, XA_STRING, text_atom};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 4);
            } else if (request.target == utf8 || request.target == XA_STRING || request.target == text_atom) {
                XChangeProperty(display_, request.requestor, property,
                                request.target == text_atom ? utf8 : request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text_.data()),
                                static_cast<int>(text_.size()));
            } else {
                reply.xselection.property = None;
            }
            XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
            XFlush(display_);
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
    }
}

} // namespace journey
