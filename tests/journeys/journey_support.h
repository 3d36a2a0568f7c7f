// What every journey does as the user: the real corvane started on a repository under a private
// Xvfb server, keys and pointer through XTest only, text handed over the clipboard as another
// program would, and the outcome waited for with git.
#pragma once

#include "corvane/milestone/milestone_support.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace journey {

// Presses the keys of the chord in order (modifiers first) and releases them in reverse.
void press(Display* peer, const std::vector<KeySym>& chord);

// Types printable ASCII text key by key (Shift where the character needs it; '\n' is Return).
void type_text(Display* peer, const std::string& text);

// Moves the pointer to the screen point and clicks the button there.
void click_at(Display* peer, int x, int y, unsigned button = 1);

// Opens a menu of the main menu bar with Alt and the heading's access letter, then picks the entry
// whose access letter is `entry` (for example XK_r then XK_b: Repository, Create Branch…).
void choose_menu_entry(Display* peer, KeySym heading, KeySym entry);

// Polls `done` every 20 ms until it holds or the time is up; answers whether it held.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

// Waits until `git arguments` run in the repository succeeds and prints exactly `expected` once
// trailing line breaks are dropped; answers whether it did. `last` receives the last output.
bool wait_for_git(const std::string& repository, const std::vector<std::string>& arguments,
                  const std::string& expected, std::string* last = nullptr,
                  std::chrono::milliseconds limit = std::chrono::seconds(15));

// `git arguments` in the repository: its standard output with trailing line breaks dropped, or
// the empty text when git fails.
std::string git_text(const std::string& repository, const std::vector<std::string>& arguments);

// A rectangle of the screen, edges included; empty when x1 < x0.
struct screen_box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    int centre_x() const { return (x0 + x1) / 2; }
    int centre_y() const { return (y0 + y1) / 2; }
};

// Colours of the shipped light theme that mark what a journey clicks: the rim of a plain button
// (the merge helper's Cancel and Merge side by side) and the background of the commit message box.
inline constexpr uint32_t button_rim_colour = 0xc3c9d1;
inline constexpr uint32_t commit_box_colour = 0xfbfaf7;

// The smallest box holding every pixel of exactly the colour (0xRRGGBB) inside `within` on the
// screen now; empty when there is none or the screen cannot be read.
screen_box find_colour(const std::string& display, uint32_t rgb, const screen_box& within);

// One control as the program itself reports it ("log_control_tree" on, its log on standard
// output): the class text, the theme attributes and the bounds on the screen. The report names the
// controls under one point, outermost first, each child one deeper than its parent.
struct reported_control {
    int depth = 0;
    std::string classes;
    std::vector<std::string> attributes;
    screen_box box;

    bool has_attribute(const std::string& name) const;
    // One of its space-separated classes is `name`.
    bool has_class(const std::string& name) const;
};

// A user's preferences that make every corvane started afterwards in the session report its
// controls under a Control+Alt click.
void enable_control_tree_reports();

// Control+Alt click at the screen point; the controls the program wrote to `log_path` for it,
// outermost first; empty when no report came.
std::vector<reported_control> controls_at(Display* peer, const std::string& log_path, int x, int y);

// A report is written on the release of its click; the press goes to the control under the
// pointer as any press does, which then waits for a release that never comes. One plain click in
// the window's empty bottom-right corner ends that wait, so that the next click is whole.
void end_reports(Display* peer, const milestone::screen_area& area);

// A repository with one commit ("README"), a local user name and e-mail (so that commits and
// stashes need no dialog) and main as its branch.
std::unique_ptr<test_support::git_repository> make_repository();

// The real corvane on one repository: started in the background, its window waited for, given the
// keyboard as a window manager would, and left to settle. Killed when the object goes.
class corvane_window {
public:
    corvane_window(const milestone::user_session& user, const std::string& repository);
    // With --debug, its log written to log_path (for the control reports).
    corvane_window(const milestone::user_session& user, const std::string& repository,
                   const std::string& log_path);
    corvane_window(const corvane_window&) = delete;
    corvane_window& operator=(const corvane_window&) = delete;

    // Whether the window came up and took the keyboard.
    bool ready() const { return window_ != 0; }
    Window window() const { return window_; }
    // The program's process id.
    pid_t pid() const { return program_.pid(); }
    // Gives the window the keyboard again (after a dialog took it).
    void focus() const;
    // Waits `settle` for the program to draw what the last input changed.
    static void settle(std::chrono::milliseconds pause = std::chrono::milliseconds(300)) {
        std::this_thread::sleep_for(pause);
    }

private:
    void wait_for_window(const std::string& repository);

    Display* peer_;
    milestone::background_program program_;
    Window window_ = 0;
};

// Clicks the commit message box, found by its colour in the window, which puts the caret in it;
// false when the box is not on the screen.
bool click_into_commit_box(const milestone::user_session& user, const corvane_window& corvane);

// Owns the CLIPBOARD selection with a text on a connection of its own and hands the text to every
// program that pastes it, until the object goes (as a text copied in another program would be).
class clipboard_text {
public:
    clipboard_text(const std::string& display, std::string text);
    clipboard_text(const clipboard_text&) = delete;
    clipboard_text& operator=(const clipboard_text&) = delete;
    ~clipboard_text();
    // Whether the selection was taken.
    bool owned() const { return owned_; }

private:
    void serve();

    std::string text_;
    Display* display_ = nullptr;
    Window window_ = 0;
    bool owned_ = false;
    int wake_[2] = {-1, -1};
    std::thread server_;
};

} // namespace journey
