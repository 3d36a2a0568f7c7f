// What a user's hands do in a journey, through XTest only: typing, key chords, pointer moves and
// clicks on the screen of a private Xvfb server; and the waits between them.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fault_journey {

// Types printable ASCII text, holding Shift for the characters that need it.
void type_text(Display* display, const std::string& text);
// Presses the modifiers (in order), taps key, releases the modifiers.
void press_chord(Display* display, std::initializer_list<KeySym> modifiers, KeySym key);
void tap_key(Display* display, KeySym key);
void move_pointer(Display* display, int x, int y);
void click_at(Display* display, int x, int y);

// Polls the condition until it holds or the time is up.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
// Lets the program handle what was sent.
void pause_for(std::chrono::milliseconds time);

// Whether a child process has ended; its wait status then goes to status.
bool child_ended(pid_t child, int& status);

// A program at a path of the test's choosing, started with this process's environment; killed
// and reaped when the object goes.
class started_program {
public:
    explicit started_program(const std::vector<std::string>& argv);
    ~started_program();
    started_program(const started_program&) = delete;
    started_program& operator=(const started_program&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace fault_journey
