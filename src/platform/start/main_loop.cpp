// The main loop: thread messages (run the queue, set the exit code, end the loop), posted window
// messages, window-system events, painting when nothing else is queued, the main work queue's timer,
// session-end signals and extra descriptors, all waited on with one poll.
#include "platform/start/main_loop.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "platform/loop/loop_timer.h"
#include "platform/loop/main_queue_runner.h"
#include "platform/loop/message_queue.h"
#include "platform/loop/session_signals.h"
#include "platform/loop/single_instance.h"
#include "platform/px_ipc.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_proc.h"

namespace {

struct loop_source {
    int id;
    int fd;
    std::function<void()> serve;
};

// Main thread only.
std::vector<loop_source> loop_sources;
int next_source_id = 1;

enum class queue_mark { not_run, run_once, second_run_requested };
enum class take_result { none, handled, ended };

void run_queue() {
    if (main_queue_runner* runner = px_main_runner())
        runner->run();
}

// The session ends (SIGTERM, SIGHUP, SIGINT): the application decides; without one the loop ends.
void serve_signal() {
    int signal_number = 0;
    if (!take_session_signal(signal_number))
        return;
    log_stream() << "signal " << signal_number << ": ending the session";
    if (px_state.application_handler) {
        px_state.application_handler->quit_request([](bool) {});
        return;
    }
    px_quit();
}

// A message posted to a window reaches it unless the window (this serial of it) is gone.
void deliver_posted(const posted_window_message& posted) {
    if (px_window_alive(posted.window) && posted.window->serial == posted.serial)
        px_window_proc(posted.window, posted.message);
}

// Takes and handles one message, in the order the window system would hand them out: posted thread
// messages, input, the quit, paint, then the timer.
take_result take_one(int& exit_code, queue_mark& mark) {
    if (const std::optional<thread_message> message = take_thread_message()) {
        switch (message->message) {
        case PX_WM_EXIT_LOOP:
            return take_result::ended;
        case PX_WM_RUN_QUEUE:
            if (mark == queue_mark::not_run) {
                run_queue();
                mark = queue_mark::run_once;
            } else {
                mark = queue_mark::second_run_requested;
            }
            return take_result::handled;
        case PX_WM_SET_EXIT_CODE:
            exit_code = static_cast<int>(message->wparam);
            return take_result::handled;
        case PX_WM_QUIT:
            // wparam is not an exit code: the loop returns the one PX_WM_SET_EXIT_CODE stored.
            loop_post_quit();
            return take_result::handled;
        default:
            return take_result::handled;
        }
    }
    if (const std::optional<posted_window_message> posted = take_posted_window_message()) {
        deliver_posted(*posted);
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (session_signal_ready()) {
        serve_signal();
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (px_state.backend && px_state.backend->dispatch_event()) {
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (loop_quit_pending()) {
        // Left pending, so that an enclosing loop ends too.
        return take_result::ended;
    }
    if (px_window_t* window = window_needing_paint()) {
        px_paint_window(window);
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (take_due_loop_timer()) {
        run_queue();
        return take_result::handled;
    }
    return take_result::none;
}

void layout_every_window_frame() {
    auto end = px_window_list.end();
    for (auto it = px_window_list.begin(); !(it == end); ++it) {
        if ((*it)->handler)
            (*it)->handler->layout_frame();
    }
}

void flush_mouse_moves() {
    auto end = px_window_list.end();
    for (auto it = px_window_list.begin(); !(it == end); ++it)
        px_flush_mouse_move(*it);
}

void serve_loop_sources() {
    const std::vector<loop_source> sources = loop_sources;
    for (const loop_source& source : sources)
        source.serve();
}

// Sleeps until something arrives or timeout_ms passes (-1: no limit).
void wait_for_messages(int timeout_ms) {
    if (px_state.backend)
        px_state.backend->flush();
    if (loop_message_waiting())
        return;
    std::vector<pollfd> fds;
    fds.push_back({message_queue_wake_fd(), POLLIN, 0});
    fds.push_back({loop_timer_fd(), POLLIN, 0});
    fds.push_back({session_signal_fd(), POLLIN, 0});
    const int connection = px_state.backend ? px_state.backend->connection_fd() : -1;
    fds.push_back({connection, POLLIN, 0});
    for (const loop_source& source : loop_sources)
        fds.push_back({source.fd, POLLIN, 0});
    std::vector<int> pipe_fds;
    single_instance_poll_fds(pipe_fds);
    for (int fd : pipe_fds)
        fds.push_back({fd, POLLIN, 0});
    int result;
    do {
        result = poll(fds.data(), fds.size(), timeout_ms);
    } while (result < 0 && errno == EINTR);
    if (result <= 0)
        return;
    if (fds[0].revents)
        message_queue_drain_wake();
    if (fds[1].revents)
        loop_timer_fired();
    if (fds[2].revents)
        mark_session_signal_ready();
}

// One turn of the loop; true when a message ended it. took_messages tells whether the turn took any
// message before its end-of-turn work (move flushes, loop sources, layout).
bool run_turn(int& exit_code, int wait_ms, bool& took_messages) {
    queue_mark mark = queue_mark::not_run;
    for (;;) {
        const take_result result = take_one(exit_code, mark);
        if (result == take_result::ended)
            return true;
        if (result == take_result::none)
            break;
        took_messages = true;
    }
    flush_mouse_moves();
    px_run_deferred_calls();
    if (mark == queue_mark::second_run_requested)
        run_queue();
    px_accept_single_instance_connections();
    serve_loop_sources();
    if (loop_message_waiting())
        return false;
    layout_every_window_frame();
    px_run_deferred_calls();
    wait_for_messages(wait_ms);
    return false;
}

} // namespace

bool px_run_nested_loop(const std::function<bool()>& done) {
    int exit_code = -1;
    bool ended = false;
    while (!ended && !done()) {
        queue_mark mark = queue_mark::not_run;
        for (;;) {
            const take_result result = take_one(exit_code, mark);
            if (result == take_result::ended) {
                ended = true;
                break;
            }
            if (result == take_result::none || done())
                break;
        }
        if (ended || done())
            break;
        flush_mouse_moves();
        px_run_deferred_calls();
        if (mark == queue_mark::second_run_requested)
            run_queue();
        serve_loop_sources();
        if (loop_message_waiting())
            continue;
        // Idle: what the enclosing loop would do between messages, layout included, since it
        // cannot get there while this loop runs.
        px_run_deferred_calls();
        run_queue();
        px_accept_single_instance_connections();
        layout_every_window_frame();
        px_run_deferred_calls();
        if (done())
            break;
        wait_for_messages(-1);
    }
    // The enclosing loop sees what ended this one: a pending quit stays pending by itself, an
    // exit message and its code are posted again.
    if (exit_code != -1)
        px_post_thread_message(PX_WM_SET_EXIT_CODE, exit_code);
    if (ended && !loop_quit_pending())
        px_post_thread_message(PX_WM_EXIT_LOOP, 0);
    return !ended;
}

bool loop_open() {
    // Each is attempted; when one fails, loop_close undoes the others.
    const bool wake = message_queue_open();
    const bool timer = loop_timer_open();
    const bool signals = session_signals_open();
    if (!wake || !timer || !signals) {
        log_stream() << "Unable to create the main loop's descriptors: " << std::strerror(errno);
        loop_close();
        return false;
    }
    return true;
}

void loop_close() {
    message_queue_close();
    loop_timer_close();
    session_signals_close();
    loop_sources.clear();
}

bool loop_message_waiting() {
    return thread_message_waiting() || posted_window_message_waiting() || session_signal_ready() ||
           (px_state.backend && px_state.backend->has_pending_events()) || loop_quit_pending() ||
           window_needing_paint() != nullptr || loop_timer_is_due();
}

int px_run_message_loop() {
    int exit_code = -1;
    run_queue();
    for (;;) {
        bool took = false;
        if (run_turn(exit_code, -1, took))
            return exit_code;
    }
}

bool px_pump_message_loop(int timeout_ms, int* exit_code) {
    int code = -1;
    bool first = true;
    for (;;) {
        bool took = false;
        const bool waiting = loop_message_waiting();
        if (run_turn(code, first && !waiting ? timeout_ms : 0, took)) {
            if (exit_code)
                *exit_code = code;
            return false;
        }
        first = false;
        if (!took && !loop_message_waiting())
            return true;
    }
}

int px_add_loop_source(int fd, std::function<void()> serve) {
    const int id = next_source_id++;
    loop_sources.push_back({id, fd, std::move(serve)});
    return id;
}

void px_remove_loop_source(int id) {
    std::erase_if(loop_sources, [id](const loop_source& source) { return source.id == id; });
}
