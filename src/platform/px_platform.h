// Platform start-up, the main loop and the application's callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/px_dpi_mode.h"

class px_ipc_connection;
class tick_clock;
class work_queue;

// Private messages of the main loop's thread-message queue.
enum : uint32_t {
    PX_WM_QUIT = 18,
    PX_WM_PING = 1113,
    PX_WM_RUN_QUEUE = 2025,     // run the main work queue once; posted by the runner's wake
    PX_WM_SET_EXIT_CODE = 2026, // store wparam as the loop's exit code
    PX_WM_EXIT_LOOP = 2027,     // end px_run_message_loop, returning the stored exit code
};

// Implemented by the application (and by the credential and askpass roles).
// A listener interface: the application hears several related notices over its life. The quit reply
// is a std::function because it may come later, once.
class px_application_event_handler {
public:
    virtual ~px_application_event_handler() = default;
    // Whether the session may end.
    virtual bool may_end_session() = 0;
    // The session is ending (SIGTERM, SIGHUP, SIGINT): the application decides and calls the reply.
    virtual void quit_request(std::function<void(bool)> reply) = 0;
    // A new single-instance connection; the application gives it a handler.
    virtual void new_connection(px_ipc_connection* connection) = 0;
};

// The process-wide main work queue: work posted here runs on the main thread.
extern work_queue px_main_queue;

// Prepares the platform layer on the thread that will run px_run. Chooses the headless backend when
// CORVANE_PLATFORM is "headless" or DISPLAY is not set, else X11. False when the window system
// cannot be reached.
bool px_init(const char* application_name, const char* application_id);
// Runs the loop, then destroys the remaining windows and stops frame pacing.
void px_run();
// The loop; returns the exit code stored by PX_WM_SET_EXIT_CODE, -1 when none was stored.
int px_run_message_loop();
// Ends the loop (and every enclosing loop); it returns the exit code PX_WM_SET_EXIT_CODE stored.
void px_quit();
void px_set_application_event_handler(px_application_event_handler* handler);
// Posts a message to the main loop's queue. Any thread.
void px_post_thread_message(uint32_t message, intptr_t wparam);
// The answer to a PX_WM_PING liveness check: PX_WM_PING itself.
uint32_t px_ping();

// Runs loop turns without blocking until nothing is left to do, waiting at most timeout_ms for the
// first message when nothing is pending. For tests and for code that must drain the loop. False
// when a message ended the loop; exit_code then holds its code.
bool px_pump_message_loop(int timeout_ms, int* exit_code = nullptr);

// A modal loop (popup menus, dialogs, drags, clipboard reads): turns of the main loop without its
// layout pass, and whenever nothing is waiting an idle step (deferred calls, the main work queue,
// single-instance connections, every window's layout_frame, deferred calls), until done answers
// true. False when a quit or PX_WM_EXIT_LOOP ended it; the enclosing loop then ends too.
// std::function for the loop's functions below: one question or one job, given as a lambda.
bool px_run_nested_loop(const std::function<bool()>& done);

// Adds a descriptor the loop waits on; serve runs on the main thread at every turn (after the
// messages), whether or not the descriptor is ready. Returns an id for px_remove_loop_source.
int px_add_loop_source(int fd, std::function<void()> serve);
void px_remove_loop_source(int id);

// Replaces the clock of the main queue, its timer and event times (tests); null restores
// tick_count_ms. Set it while nothing timed is queued.
void px_set_tick_clock(tick_clock* clock);

// True when the desktop asks for dark applications: CORVANE_DARK ("1" or "0") when set, else a
// desktop theme name (XSETTINGS Net/ThemeName) containing "dark", else GTK_THEME ending in ":dark".
bool px_system_uses_dark_theme();
// Title bars never take the accent colour on this platform.
bool px_accent_on_title_bars();

px_dpi_mode_t px_dpi_mode();
double px_system_scale();
// The backend in use: "x11" or "headless"; empty before px_init.
const char* px_backend_name();

// The Alt key reveals the menu bar; set from the "reveal_menu" setting. Starts true.
void px_set_reveal_menu(bool reveal);

// The OpenGL renderer logs its driver's debug messages for windows created from now on. Main thread.
extern bool gl_debug_logging;

// The exit handler of px_init: destroys what px_init made. Tests call it to start over.
void px_shutdown();
