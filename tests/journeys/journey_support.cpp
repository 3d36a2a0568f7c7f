// The user's hands for the journeys: XTest keys and pointer, the clipboard, and git as the judge.
#include "journey_support.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
    // The two strings pair up by position: the character at an index of `shifted` is typed with
    // Shift and the key at the same index of `plain`. Both hold 21 characters and must stay
    // aligned. For example ':' is at index 16, where `plain` has ';'.
    static const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static const std::string plain = "`1234567890-=[]\\;',./";
    if (c == '\n')
        return {XK_Return, false};
    if (c == ' ')
        return {XK_space, false};
    // The casts to unsigned char keep a negative char out of the <cctype> functions, which are
    // undefined for it. A capital becomes the key of its small letter plus Shift, so 'Q' gives 'q'
    // with shift true. The cast to KeySym works because X gives printable ASCII characters keysyms
    // equal to their codes.
    if (std::isalpha(static_cast<unsigned char>(c)))
        return {static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c))),
                std::isupper(static_cast<unsigned char>(c)) != 0};
    if (std::isdigit(static_cast<unsigned char>(c)))
        return {static_cast<KeySym>(c), false};
    if (const size_t at = shifted.find(c); at != std::string::npos)
        return {static_cast<KeySym>(plain[at]), true};
    // What is left is mostly punctuation typed without Shift, such as '-' or '/', whose code is
    // already its keysym.
    return {static_cast<KeySym>(static_cast<unsigned char>(c)), false};
}

// The top-level windows that bypass the window manager and show now: the program's menus and
// other popups.
int viewable_popups(Display* peer) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are listed, which is where override-redirect popups live.
    // The array belongs to the caller and goes back through XFree; it is null when the root has no
    // children.
    if (!XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count))
        return 0;
    int popups = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(peer, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable)
            ++popups;
    }
    if (children)
        XFree(children);
    return popups;
}

} // namespace

void press(Display* peer, const std::vector<KeySym>& chord) {
    // All keys go down first to last and come up last to first, so a modifier surrounds the key it
    // modifies: {Shift_L, q} becomes Shift down, q down, q up, Shift up.
    for (KeySym key : chord)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, key), True, CurrentTime);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key)
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, *key), False, CurrentTime);
    // XSync returns once the server has processed the events. It does not say that the program has
    // read them, so callers still need a pause or a condition to wait for.
    XSync(peer, False);
}

void type_text(Display* peer, const std::string& text) {
    for (char c : text) {
        // Each character is a complete chord of its own, so "AB" presses and releases Shift twice
        // and no modifier stays down between characters.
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
    // Screen -1 means the screen the pointer is on now; x and y are root coordinates, not relative
    // to a window.
    XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(peer, button, True, CurrentTime);
    XTestFakeButtonEvent(peer, button, False, CurrentTime);
    XSync(peer, False);
}

void choose_menu_entry(Display* peer, KeySym heading, KeySym entry) {
    // The count before the chord is the baseline, so popups that already show are not taken for
    // the menu. With none showing, an open menu makes the count 1 > 0 and a closed one brings it
    // back to 0 <= 0.
    const int before = viewable_popups(peer);
    // The deadline is looked at only after a failed attempt, so the entry is tried at least once
    // and a last attempt may run past the 30 seconds. The function returns the same way in both
    // cases; the caller learns the outcome from what the entry should have changed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        press(peer, {XK_Alt_L, heading});
        // The entry's letter goes to the menu, so it waits for the menu's window to show: on a busy
        // machine the program may read the chord long after it was pressed.
        wait_until([&] { return viewable_popups(peer) > before; }, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        press(peer, {entry});
        // What the entry opens (a palette asking for a name) takes the next keys only once the
        // program has read the letter; the menu's window going away says it has.
        if (wait_until([&] { return viewable_popups(peer) <= before; }, std::chrono::seconds(3)))
            return;
        // The menu stayed: its entry is disabled for a moment (the window is still taking in what
        // the last command changed). Close it and try again, as a user would.
        if (std::chrono::steady_clock::now() >= give_up)
            return;
        press(peer, {XK_Escape});
        // `before` stays fixed for all attempts, so the old menu has to be gone before the next
        // one: while it still showed, the wait for the new menu would end at once.
        wait_until([&] { return viewable_popups(peer) <= before; }, std::chrono::seconds(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the clock, so it is tried at least once even with a limit
        // of zero, and once more after the last sleep. With a limit of 50 ms and a quick `done`,
        // the tries come at about 0, 20, 40 and 60 ms. A slow `done` is not interrupted and can
        // stretch the wait.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string git_text(const std::string& repository, const std::vector<std::string>& arguments) {
    const test_support::command_output out = test_support::git(repository, arguments);
    // An empty result therefore stands both for a failed git and for one that printed nothing;
    // callers that must tell them apart need another command.
    if (out.exit_code != 0)
        return {};
    std::string text = out.out;
    // Only the end is trimmed: "a\nb\n" becomes "a\nb", with the inner line break kept.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool wait_for_git(const std::string& repository, const std::vector<std::string>& arguments,
                  const std::string& expected, std::string* last, std::chrono::milliseconds limit) {
    std::string seen;
    const bool matched = wait_until(
        [&] {
            // Every poll runs git afresh, and `seen` outlives the lambda so that the last output
            // can be handed out after the wait.
            seen = git_text(repository, arguments);
            return seen == expected;
        },
        limit);
    // Filled on success and on timeout alike, so a failing journey can show what git said last.
    if (last)
        *last = seen;
    return matched;
}

screen_box find_colour(const std::string& display, uint32_t rgb, const screen_box& within) {
    // Starts inside out: the first match lowers x0 and y0 and raises x1 and y1, whatever its
    // position. Matches at (10,5) and (14,7) give {10, 5, 14, 7}. Scattered matches are joined
    // into one box, so `within` should hold only one thing of the colour.
    screen_box found{1 << 30, 1 << 30, -1, -1};
    const std::optional<test_support::window_dump> screen = test_support::take_screenshot(display);
    if (!screen)
        return {};
    // Edges are inclusive, so the last readable column is width - 1. Clipping here and at 0 below
    // keeps every pixel read within the screenshot.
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
    // x never starts below 0, so x1 is still -1 only when nothing matched; the inside-out start
    // value is then replaced by the normal empty box.
    return found.x1 < 0 ? screen_box{} : found;
}

bool click_into_commit_box(const milestone::user_session& user, const corvane_window& corvane) {
    Display* peer = user.peer();
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    // The search is limited to the window's client area, with its size turned into inclusive
    // edges: x 0 and width 800 end at 799.
    const screen_box box = find_colour(user.display_name(), commit_box_colour,
                                       {area.x, area.y, area.x + area.width - 1, area.y + area.height - 1});
    if (box.empty())
        return false;
    click_at(peer, box.centre_x(), box.centre_y());
    corvane_window::settle();
    return true;
}

std::unique_ptr<test_support::git_repository> make_repository() {
    auto repository = std::make_unique<test_support::git_repository>(std::vector<std::string>{"-b", "main"});
    // The name and e-mail are set before the commit because git needs an identity to commit;
    // without --global they stay in this repository's own configuration.
    repository->git({"config", "user.name", "Journey User"});
    repository->git({"config", "user.email", "journey@example.com"});
    repository->write("README", "journey\n");
    repository->commit_all("First commit");
    return repository;
}

bool reported_control::has_attribute(const std::string& name) const {
    return std::find(attributes.begin(), attributes.end(), name) != attributes.end();
}

bool reported_control::has_class(const std::string& name) const {
    // The blanks added at both ends make only whole names match: "button primary" is searched as "
    // button primary ", which holds " primary " but not " prim ".
    return (" " + classes + " ").find(" " + name + " ") != std::string::npos;
}

void enable_control_tree_reports() {
    // Without XDG_CONFIG_HOME nothing is written; there is no fallback to a folder in the user's
    // home.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config)
        return;
    // A program under a "build/bin" folder keeps its data apart as a development build.
    for (const char* product : {"Corvane", "Corvane Development"})
        test_support::write_file(std::string(config) + "/" + product +
                                     "/Packages/User/Preferences.velvane-settings",
                                 "{\"log_control_tree\": true}");
}

namespace {

// One control line of a report: indent, class text, "[attributes] " when any, "pos: x,y size: w,h".
// Property lines (indent, four blanks, '.') and anything else give nothing.
std::optional<reported_control> parse_reported_control(const std::string& line, double dx, double dy) {
    // The number of leading blanks is the depth. As an example, "  button primary [hover,
    // selected] pos: 10,20 size: 30,40" with dx 100 and dy 50 gives depth 2, classes "button
    // primary", two attributes and the box {110, 70, 139, 109}.
    const size_t depth = line.find_first_not_of(' ');
    const size_t pos = line.rfind(" pos: ");
    if (depth == std::string::npos || line[depth] == '.' || pos == std::string::npos)
        return std::nullopt;
    reported_control found;
    found.depth = static_cast<int>(depth);
    std::string head = line.substr(depth, pos - depth);
    if (!head.empty() && head.back() == ']') {
        const size_t open = head.rfind(" [");
        if (open != std::string::npos) {
            // The 3 takes off the " [" and the "]". For "button [hover, on]", 18 characters with
            // `open` at 6, this takes 9 characters from index 8: "hover, on".
            std::string list = head.substr(open + 2, head.size() - open - 3);
            head.resize(open);
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = list.find(", ", start);
                // After the last comma, `comma` is npos and the length becomes huge; substr cuts
                // it at the end of the list.
                found.attributes.push_back(list.substr(start, comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 2;
            }
        }
    }
    found.classes = head;
    double x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(line.c_str() + pos, " pos: %lf,%lf size: %lf,%lf", &x, &y, &w, &h) != 4)
        return std::nullopt;
    // The far edge is rounded as a whole, not the size, so neighbours that share a fractional edge
    // neither overlap nor leave a gap: an edge at 15.6 ends one box at 15 and starts the next at
    // 16. The -1 turns the exclusive edge into an inclusive one.
    found.box = {static_cast<int>(std::lround(x + dx)), static_cast<int>(std::lround(y + dy)),
                 static_cast<int>(std::lround(x + w + dx)) - 1,
                 static_cast<int>(std::lround(y + h + dy)) - 1};
    return found;
}

} // namespace

std::vector<reported_control> controls_at(Display* peer, const std::string& log_path, int x, int y) {
    static const std::string marker = "control tree at: ";
    // The log's length before the click marks where the new report can begin, so reports of
    // earlier clicks are not found again.
    const size_t before = test_support::read_file(log_path).size();
    XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
    // The modifiers are sent by hand because press() would release them before the button: the
    // click has to go down and up while both are held.
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Control_L), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer, 1, False, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Alt_L), False, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Control_L), False, CurrentTime);
    XSync(peer, False);
    std::string log;
    size_t at = std::string::npos;
    const bool reported = wait_until(
        [&] {
            log = test_support::read_file(log_path);
            at = log.size() > before ? log.find(marker, before) : std::string::npos;
            return at != std::string::npos;
        },
        std::chrono::seconds(5));
    if (!reported)
        return {};
    // The report is one write; a moment more lets a read that came in its middle see it whole.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // `at` stays valid in the fresh read as long as the log only grows.
    log = test_support::read_file(log_path);
    // The report's point is in window coordinates: the click's screen point gives the offset.
    double wx = 0, wy = 0;
    // A click at screen 500,300 reported as 120,80 gives the offset 380,220, which the parser adds
    // to every control's position to bring it to the screen.
    if (std::sscanf(log.c_str() + at + marker.size(), "%lf,%lf", &wx, &wy) != 2)
        return {};
    std::vector<reported_control> controls;
    // Skips the rest of the marker's own line; the controls start on the line after it.
    size_t line_start = log.find('\n', at);
    while (line_start != std::string::npos && line_start + 1 < log.size()) {
        const size_t line_end = log.find('\n', line_start + 1);
        const std::string line = log.substr(line_start + 1, line_end - line_start - 1);
        const size_t first = line.find_first_not_of(' ');
        // A blank line or the marker of another report ends this one.
        if (first == std::string::npos || line.compare(first, marker.size(), marker) == 0)
            break;
        if (std::optional<reported_control> control = parse_reported_control(line, x - wx, y - wy))
            controls.push_back(std::move(*control));
        else if (line[first] != '.')
            break;
        // For a last line without a line break this is npos, which ends the loop after that line
        // has been parsed.
        line_start = line_end;
    }
    return controls;
}

void end_reports(Display* peer, const milestone::screen_area& area) {
    click_at(peer, area.x + area.width - 3, area.y + area.height - 3);
    // Past the double-click time, so that the next click counts as a first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

corvane_window::corvane_window(const milestone::user_session& user, const std::string& repository)
    : peer_(user.peer()), program_({"corvane", repository}) {
    wait_for_window(repository);
}

corvane_window::corvane_window(const milestone::user_session& user, const std::string& repository,
                               const std::string& log_path)
    : peer_(user.peer()), program_({"corvane", "--debug", repository}, log_path) {
    wait_for_window(repository);
}

void corvane_window::wait_for_window(const std::string& repository) {
    // The window is recognised by its title, the repository as it was passed followed by " -
    // Corvane". When none is found window_ stays 0, which is what ready() reports, and no focus is
    // attempted.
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
    // When the display does not open, the pipe is not created and wake_ keeps its -1 values, which
    // the destructor skips.
    if (!display_ || pipe(wake_) != 0)
        return;
    // Never mapped: the window exists only because a selection needs an owner window to receive
    // its requests.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, clipboard, window_, CurrentTime);
    XSync(display_, False);
    // XSetSelectionOwner returns no success, so the server is asked who owns the selection now.
    owned_ = XGetSelectionOwner(display_, clipboard) == window_;
    // Started last, once everything serve() reads is in place. From here the thread alone uses
    // display_ until the destructor has joined it.
    if (owned_)
        server_ = std::thread([this] { serve(); });
}

clipboard_text::~clipboard_text() {
    // The order matters: wake the thread, join it, and only then close the pipe and the display it
    // was using. Closing the display also destroys the window and so gives up the selection.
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
        // Xlib may already have read events into its own queue, where poll() on the socket would
        // not see them, so the queue is emptied before each wait.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            // Older clients may send no property; by convention the target's name then serves as
            // the property.
            const Atom property = request.property != None ? request.property : request.target;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = property;
            if (request.target == targets) {
                // Format 32 data is passed to Xlib as an array of long-sized items, which Atom
                // already is, so the array goes in as it stands with a count of 4.
                const Atom offered[] = {targets, utf8, XA_STRING, text_atom};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 4);
            } else if (request.target == utf8 || request.target == XA_STRING || request.target == text_atom) {
                // TEXT leaves the choice of encoding to the owner, so its answer is marked
                // UTF8_STRING; the other two are marked with the type that was asked for.
                XChangeProperty(display_, request.requestor, property,
                                request.target == text_atom ? utf8 : request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text_.data()),
                                static_cast<int>(text_.size()));
            } else {
                // A property of None tells the requestor that the conversion was refused, so it
                // does not wait for an answer.
                reply.xselection.property = None;
            }
            // Sent after the property is written, because the requestor reads the property as soon
            // as this notice arrives.
            XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
            XFlush(display_);
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Wakes for X traffic, for the destructor's byte or after 100 ms; a timeout or an
        // interrupted wait just goes round the loop again.
        if (poll(fds, 2, 100) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
    }
}

} // namespace journey
