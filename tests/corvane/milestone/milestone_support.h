// The milestone's world: a user whose home and XDG folders are temporary, two repositories made
// by git with branches and a merge at fixed dates, and the real programs started on a private
// Xvfb server, watched from a second X connection.
#pragma once

// Before Xlib, whose macros would break them.
#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app_core/command_line/command_line.h"
#include <gtest/gtest.h>

#include "support/git_fixture.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class app_loader;
class main_application;
struct command_line;

class control;

namespace milestone {

// A repository with a main line, a side branch merged into it and a tag, every commit dated by
// git()'s fixed environment.
std::unique_ptr<test_support::git_repository> make_history_repository(const std::string& name);

// HOME, the XDG folders (the runtime one 0700), DISPLAY and the test fonts for this process and
// the programs it starts; the previous values come back when it goes.
class user_session {
public:
    user_session();
    ~user_session();
    user_session(const user_session&) = delete;
    user_session& operator=(const user_session&) = delete;

    // Starts Xvfb and points DISPLAY at it; false when it does not start.
    bool start_display();
    Display* peer() const { return peer_; }
    const std::string& display_name() const { return display_; }

private:
    test_support::temp_dir home_;
    test_support::xvfb_server server_;
    std::string display_;
    Display* peer_ = nullptr;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// build/bin/<program> started in the background with this process's environment.
class background_program {
public:
    // With an output path, the program's standard output and error go to that file (made afresh).
    explicit background_program(const std::vector<std::string>& argv, const std::string& output_path = "");
    // Kills the program and reaps it.
    ~background_program();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A top-level window's _NET_WM_NAME (else WM_NAME); empty without one.
std::string window_title(Display* display, Window window);
// The viewable top-level window with that title, waited for up to thirty seconds; 0 when none came.
Window wait_for_window(Display* display, const std::string& title);
// Whether some viewable top-level window has the title now.
bool window_titled(Display* display, const std::string& title);
// The window's client area on the screen, below its menu bar: x, y, width, height.
struct screen_area {
    int x = 0, y = 0, width = 0, height = 0;
};
screen_area client_area(Display* display, Window window);

// The screen as a PNG beside the test programs, for whoever reviews the run.
void keep_screenshot(const std::string& display, const std::string& name);

// The application in this process on the Xvfb server (or the headless platform), over the
// shipped packages.
class in_process_application {
public:
    explicit in_process_application(const std::string& home);
    ~in_process_application();
    in_process_application(const in_process_application&) = delete;
    in_process_application& operator=(const in_process_application&) = delete;
    bool started() const { return started_; }
    main_application& app();
    app_loader& loader() { return *loader_; }

private:
    std::unique_ptr<command_line> line_;
    std::unique_ptr<app_loader> loader_;
    bool started_ = false;
};

// The first control under c (c included, depth first) that passes the test; null when none or c
// is null.
control* find_control(control* c, const std::function<bool(control*)>& test);

} // namespace milestone
