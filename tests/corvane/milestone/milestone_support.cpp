/*
 * Gives the milestone tests a private X display, a private set of environment variables and sample
 * git data, and runs the program either as a child process or inside the test. A user_session
 * comes first: its constructor redirects the environment and start_display() adds DISPLAY, and a
 * background_program inherits whatever the environment holds when it is spawned. The window
 * helpers then poll the server over the session's own connection and recognise windows by exact
 * title. Code that runs the program in-process walks its control tree with find_control instead.
 */
#include "corvane/milestone/milestone_support.h"

#include "platform/px_platform.h"
#include "render/raster/skia_render_context.h"
#include "render/support/texture_reads.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "ui/controls/tree/control.h"
#include "ui/window/factory/default_window_factory.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app_core/command_line/command_line.h"
#include "platform/px_platform.h"
#include "render/raster/skia_render_context.h"
#include "render/support/texture_files.h"
#include "support/loop_pump.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/headless_capture.h"
#include <fstream>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>

// POSIX leaves this declaration to the program; posix_spawn below passes it on, so children see
// the session's variables.
extern char** environ;

namespace milestone {

// Builds five commits: the start, two on feature, one on the starting branch, and a merge with two
// parents that carries the tag v1. The branches change different files, so the merge cannot
// conflict.
std::unique_ptr<test_support::git_repository> make_history_repository(const std::string& name) {
    auto repository = std::make_unique<test_support::git_repository>();
    repository->write("README", name + "\n");
    repository->commit_all("Start " + name);
    repository->git({"checkout", "-q", "-b", "feature"});
    repository->write("feature.txt", "one\n");
    repository->commit_all("Feature work");
    repository->write("feature.txt", "one\ntwo\n");
    repository->commit_all("More feature work");
    // "-" goes back to the branch checked out before, so the default branch's name does not
    // matter.
    repository->git({"checkout", "-q", "-"});
    repository->write("README", name + "\nmain\n");
    repository->commit_all("Main line work");
    repository->git({"merge", "-q", "--no-ff", "-m", "Merge feature", "feature"});
    repository->git({"tag", "v1"});
    return repository;
}

namespace {

// Every variable that user_session sets or unsets has to be listed here, DISPLAY included, or its
// change outlives the session.
constexpr const char* session_variables[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                             "XDG_DATA_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR",
                                             "DISPLAY",       "FONTCONFIG_FILE", "CORVANE_PLATFORM"};

// A window that has gone makes the request return 0, and map_state is then not read.
bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A snapshot of the root's direct children, empty when the query fails. Any of them may be gone by
// the time the caller asks about it.
std::vector<Window> top_level_windows(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        found.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

// Saves the old values before changing any; nullopt records a variable that was unset, as distinct
// from one set to an empty string.
user_session::user_session() {
    for (const char* name : session_variables) {
        const char* value = std::getenv(name);
        saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / ".local/state").c_str(), 1);
    const std::string runtime = home_ / "run";
    // Of the directories named here only this one is created, with access for its owner alone.
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    unsetenv("CORVANE_PLATFORM");
}

// The connection is closed in the body, while the server_ member still exists, since members are
// destroyed only afterwards.
user_session::~user_session() {
    if (peer_)
        XCloseDisplay(peer_);
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

namespace {

// The tests watch windows of other processes, which may go away between two requests about them.
// Xlib's default answer to such an error ends the test program while the program under test and
// the X server it started still hold its output open, so the run hangs until its time-out. A
// window that went away is an ordinary outcome here. A program window made in this process sets
// its own handler when its platform opens.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// Returns false when the server does not start or the connection to it cannot be opened. DISPLAY
// is set in between, so programs spawned later reach this server.
bool user_session::start_display() {
    // The handler is process-wide. Setting it once keeps a later session from replacing a handler
    // installed in the meantime.
    static const bool x_errors_ignored = [] {
        XSetErrorHandler(ignore_x_error);
        return true;
    }();
    (void)x_errors_ignored;
    const std::optional<std::string> name = server_.start();
    if (!name)
        return false;
    display_ = *name;
    setenv("DISPLAY", display_.c_str(), 1);
    peer_ = XOpenDisplay(display_.c_str());
    return peer_ != nullptr;
}

// argv must not be empty: its first entry is a program name, which is resolved to a test binary's
// path. With an empty output_path the child keeps the test's own output streams.
background_program::background_program(const std::vector<std::string>& argv, const std::string& output_path) {
    std::vector<std::string> full = argv;
    full[0] = test_support::test_binary(argv[0]);
    std::vector<char*> pointers;
    // The pointers refer into full's strings, so they are taken after full[0] is replaced, and
    // full must stay unchanged until the spawn.
    for (std::string& a : full)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // Standard error too: a program that logs to both then writes each line once.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

// The guard matters because kill() with 0 or -1 signals a whole group of processes, and -1 is what
// a failed spawn leaves in pid_.
background_program::~background_program() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    test_support::wait_for_child(pid_, status, 5000);
}

// Prefers the UTF-8 property and falls back to the older window name. A missing property still
// reports Success, with null data, hence the second test. A window with neither gives an empty
// title.
std::string window_title(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 4096, False, utf8, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Looks once, without waiting.
bool window_titled(Display* display, const std::string& title) {
    for (Window w : top_level_windows(display)) {
        if (viewable(display, w) && window_title(display, w) == title)
            return true;
    }
    return false;
}

// Polls every 20 ms and returns 0 once the deadline passes, so callers must check the result. A
// window counts only once it is viewable, not when it is merely created.
Window wait_for_window(Display* display, const std::string& title) {
    // A sanitized program starting on a loaded two-core machine can take more than ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window w : top_level_windows(display)) {
            if (viewable(display, w) && window_title(display, w) == title)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// For an 800 by 600 frame holding an 800 by 24 strip and an 800 by 576 child, the areas are 19200
// and 460800, so the second is chosen. With no viewable child the window itself is measured.
screen_area client_area(Display* display, Window window) {
    // The frame holds the client window, below the menu bar's strip when the window has one: the
    // client is the frame's largest child.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        long largest = 0;
        Window client = window;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes child;
            if (XGetWindowAttributes(display, children[i], &child) && child.map_state == IsViewable &&
                long(child.width) * child.height > largest) {
                largest = long(child.width) * child.height;
                client = children[i];
            }
        }
        XFree(children);
        window = client;
    }
    XWindowAttributes attributes;
    screen_area area;
    if (!XGetWindowAttributes(display, window, &attributes))
        return area;
    Window child = 0;
    // The attributes give a position relative to the parent; translating the window's origin to
    // the root gives the screen coordinates that XTest motion takes.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &area.x, &area.y, &child);
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

// A failed ASSERT leaves only this function; the caller carries on unless it checks for a fatal
// failure.
void keep_screenshot(const std::string& display, const std::string& name) {
    std::string error;
    std::optional<test_support::window_dump> dump = test_support::take_screenshot(display, &error);
    ASSERT_TRUE(dump) << error;
    const std::string png = test_support::png_of(dump->width(), dump->height(), [&](unsigned x, unsigned y) {
        // The dump's colour gets a full alpha byte, making each pixel opaque.
        return 0xFF000000u | dump->rgb(int(x), int(y));
    });
    std::ofstream(std::string(CORVANE_BIN_DIR) + "/" + name, std::ios::binary) << png;
}

// All writable paths lie under home, while the shipped packages come from the source tree. The
// factory and the timers are handed over before start().
in_process_application::in_process_application(const std::string& home)
    : line_(std::make_unique<command_line>()) {
    install_raster_renderer();
    app_loader_setup setup;
    setup.config.shipped_packages_path = CORVANE_SOURCE_DIR "/res";
    setup.config.data_path = home + "/data";
    setup.config.user_packages_path = home + "/data/Packages";
    setup.config.cache_path = home + "/cache";
    setup.state_directory = home + "/state";
    // The loader gets a bare pointer, so line_ has to outlive it.
    setup.line = line_.get();
    loader_ = std::make_unique<app_loader>(std::move(setup));
    loader_->set_window_factory(std::make_unique<default_window_factory>(
        &loader_->key_bindings(), &loader_->pointer_bindings(), &loader_->scroll_bar_pointer_bindings()));
    loader_->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
    // A failed start() skips the wait; otherwise the loop is pumped until the application exists,
    // and only then is started_ true.
    started_ =
        loader_->start() && test_support::pump_until([&] { return loader_->application() != nullptr; });
}

// Closes the windows, gives the loop a few turns for work that queued, and waits for texture reads
// before the loader goes.
in_process_application::~in_process_application() {
    if (loader_ && loader_->application()) {
        // Iterates over a copy, so a close that changes the application's list cannot upset the
        // loop.
        for (window* w : std::vector<window*>(loader_->application()->windows()))
            w->close();
    }
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(5);
    test_support::wait_for_texture_reads();
    loader_.reset();
}

// Valid only once started() is true, because the pointer is not checked.
main_application& in_process_application::app() {
    return *loader_->application();
}

// Depth first, testing a control before its children, so the outermost match in the earliest
// branch wins. Null gives null, which lets one search's result be passed straight into the next.
control* find_control(control* c, const std::function<bool(control*)>& test) {
    if (!c)
        return nullptr;
    if (test(c))
        return c;
    for (control* child = c->first_child(); child; child = child->next_sibling())
        if (control* found = find_control(child, test))
            return found;
    return nullptr;
}

} // namespace milestone
