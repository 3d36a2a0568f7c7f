/*
 * Drives a program under test through an X display with synthetic XTest events and starts and
 * reaps child processes. Text is turned character by character into key presses, while chords,
 * single taps and clicks are built from the same fake events. The senders flush their requests but
 * wait for no reply, so callers use the polling and pausing helpers to let the program catch up.
 */
#include "journeys/fault_journey_steps.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fault_journey {

namespace {

// The keysym of a character, and whether the US layout needs Shift for it.
KeySym keysym_of(char c, bool& shifted) {
    static const std::string plain = "`1234567890-=[]\\;',./";
    // Runs parallel to plain, index by index: '%' is at 5 here and plain[5] is '5', so '%' becomes
    // Shift plus the 5 key. Both strings must keep the same length and order.
    static const std::string shifted_characters = "~!@#$%^&*()_+{}|:\"<>?";
    shifted = false;
    if (c >= 'A' && c <= 'Z') {
        shifted = true;
        return XK_a + (c - 'A');
    }
    if (const size_t at = shifted_characters.find(c); at != std::string::npos) {
        shifted = true;
        // Latin-1 keysyms are the characters' codes: the key is the one of the unshifted twin.
        return static_cast<KeySym>(static_cast<unsigned char>(plain[at]));
    }
    return static_cast<KeySym>(static_cast<unsigned char>(c));
}

} // namespace

void type_text(Display* display, const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char c : text) {
        bool shifted = false;
        const KeySym symbol = keysym_of(c, shifted);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XFlush(display);
        // A key a moment, as hands type: the program handles each before the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}

void press_chord(Display* display, std::initializer_list<KeySym> modifiers, KeySym key) {
    for (const KeySym m : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    // Released in reverse, so the first modifier pressed is the last let go.
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, CurrentTime);
    XFlush(display);
}

void tap_key(Display* display, KeySym key) {
    press_chord(display, {}, key);
}

void move_pointer(Display* display, int x, int y) {
    // Screen -1 means the screen the pointer is on; x and y count from its root window's corner.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void click_at(Display* display, int x, int y) {
    move_pointer(display, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Tested before the clock, so the condition runs at least once even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void pause_for(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

bool child_ended(pid_t child, int& status) {
    // waitpid gives 0 while the child runs and -1 on error, both false here. A true result has
    // reaped the child, so its status can be collected only once.
    return waitpid(child, &status, WNOHANG) == child;
}

started_program::started_program(const std::vector<std::string>& argv) {
    // argv entries must be writable char pointers, hence the copies, which outlive the spawn call.
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (std::string& a : copies)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // posix_spawn does not search PATH, so the first argument has to be a path.
    if (posix_spawn(&pid_, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        pid_ = -1;
}

started_program::~started_program() {
    // Without this check a failed start would reach kill with -1, which signals every process the
    // user may signal.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

} // namespace fault_journey
