// The main loop: thread messages (2025, 2026, 2027), window-system events, painting when nothing else
// is queued, the main work queue's timer, session-end signals and extra descriptors, all waited on
// with one poll.
#include "platform/loop/main_loop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/system/clock.h"
#include "core/base/log.h"
#include "platform/loop/main_queue_runner.h"
#include "platform/loop/platform_state.h"
#include "platform/px_ipc.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/loop/single_instance.h"
#include "platform/window/window_proc.h"
#include "platform/window/window_record.h"

namespace {

struct thread_message {
    uint32_t message;
    intptr_t wparam;
};

// The descriptor only wakes the wait. serve is called in each turn that reaches the sources,
// whether or not fd is readable, so it must cope with having nothing to read and must not block.
struct loop_source {
    int id;
    int fd;
    std::function<void()> serve;
};

// Written from any thread.
std::mutex messages_mutex;
std::deque<thread_message> thread_messages;

// Main thread only.
int wake_fd = -1;
int timer_fd = -1;
int signal_fd = -1;
bool signals_blocked = false;
sigset_t previous_signal_mask;
// The tick the timer is armed for, on the px_now_ms clock; 0 means disarmed.
int64_t timer_due = 0;
// Set by the wait when signal_fd is readable and cleared by serve_signal. The signal itself is not
// read in the wait, so that take_one can serve it in its place among the other messages.
bool signal_ready = false;
bool quit_pending = false;
int quit_code = 0;
std::vector<loop_source> loop_sources;
int next_source_id = 1;

// Kept per turn. The first PX_WM_RUN_QUEUE runs the queue at once; later ones in the same turn
// only request one more run at its end. Three such messages thus give two runs, and work that
// keeps posting itself cannot hold up input and painting.
enum class queue_mark { not_run, run_once, second_run_requested };
enum class take_result { none, handled, ended };

bool thread_message_waiting() {
    std::lock_guard lock(messages_mutex);
    return !thread_messages.empty();
}

bool take_thread_message(thread_message& out) {
    std::lock_guard lock(messages_mutex);
    if (thread_messages.empty())
        return false;
    out = thread_messages.front();
    thread_messages.pop_front();
    return true;
}

bool timer_is_due() {
    return timer_due != 0 && px_now_ms() >= timer_due;
}

// The first visible window with damage, in list order. As long as there is one,
// loop_message_waiting is true and the loop does not sleep; damage of a hidden window neither
// paints nor keeps the loop awake.
px_window_t* window_to_paint() {
    for (size_t i = 0; i < px_window_list.size(); ++i) {
        px_window_t* window = px_window_list[i];
        if (window->visible && !window->damage.empty())
            return window;
    }
    return nullptr;
}

void run_queue() {
    if (main_queue_runner* runner = px_main_runner())
        runner->run();
}

// The session ends (SIGTERM, SIGHUP, SIGINT): the application decides; without one the loop ends.
void serve_signal() {
    signal_ready = false;
    signalfd_siginfo info;
    bool got = false;
    // Empties the descriptor, so several signals lead to one request to end; info keeps the last
    // one read.
    while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        got = true;
    if (!got)
        return;
    log_stream() << "signal " << info.ssi_signo << ": ending the session";
    if (px_state.application_handler) {
        // The callback ignores the answer: the loop goes on until a quit or an exit message
        // arrives.
        px_state.application_handler->quit_request([](bool) {});
        return;
    }
    px_quit();
}

// Takes and handles one message, in the order the window system would hand them out: posted thread
// messages, input, the quit, paint, then the timer.
take_result take_one(int& exit_code, queue_mark& mark) {
    thread_message message;
    if (take_thread_message(message)) {
        switch (message.message) {
        case PX_WM_EXIT_LOOP:
            // Ends the turn at once. Messages queued behind this one stay for the enclosing loop
            // or the next one to run.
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
            // Only stored: a value of 3 is returned once a later message or a pending quit ends
            // this loop.
            exit_code = static_cast<int>(message.wparam);
            return take_result::handled;
        case PX_WM_QUIT:
            // Does not end the loop here; window messages, signals and input already waiting are
            // still taken before the quit.
            loop_post_quit(static_cast<int>(message.wparam));
            return take_result::handled;
        default:
            return take_result::handled;
        }
    }
    // Each call handles one thing and returns, so the order is judged afresh every time: a thread
    // message posted by a handler goes ahead of the next window message.
    if (take_posted_window_message()) {
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (signal_ready) {
        serve_signal();
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (px_state.backend && px_state.backend->dispatch_event()) {
        px_run_deferred_calls();
        return take_result::handled;
    }
    // Stands before painting and the timer, so windows that keep needing paint cannot delay a
    // quit.
    if (quit_pending) {
        // Left pending, so that an enclosing loop ends too.
        return take_result::ended;
    }
    if (px_window_t* window = window_to_paint()) {
        px_paint_window(window);
        px_run_deferred_calls();
        return take_result::handled;
    }
    if (timer_is_due()) {
        // Cleared before the run, because the run arms the timer for the next due item; clearing
        // afterwards would lose that tick.
        timer_due = 0;
        run_queue();
        return take_result::handled;
    }
    return take_result::none;
}

void drain(int fd) {
    uint64_t value;
    // Ends when the non-blocking descriptor has nothing left; on a blocking one the last read
    // would hang the main thread.
    while (read(fd, &value, sizeof value) > 0) {
    }
}

void arm_timer_fd() {
    if (timer_fd < 0)
        return;
    itimerspec spec{};
    if (timer_due != 0) {
        const int64_t remaining = timer_due - px_now_ms();
        if (remaining <= 0) {
            // An all-zero it_value would disarm the timerfd, so an overdue tick asks for one
            // nanosecond. With timer_due at 0 the spec does stay all zero, which is how disarming
            // works.
            spec.it_value.tv_nsec = 1;
        } else {
            spec.it_value.tv_sec = remaining / 1000;
            // With 2500 ms remaining this gives 2 s and 500000000 ns.
            spec.it_value.tv_nsec = (remaining % 1000) * 1000000;
        }
    }
    timerfd_settime(timer_fd, 0, &spec, nullptr);
}

// Sleeps until something arrives or timeout_ms passes (-1: no limit).
void wait_for_messages(int timeout_ms) {
    // Comes before the check below: should the flush bring events into the backend's memory, the
    // check sees them, while poll would not report them.
    if (px_state.backend)
        px_state.backend->flush();
    if (loop_message_waiting())
        return;
    // The first three entries have fixed positions, since they are read back by index after the
    // poll. The others only end the sleep; what they bring is served in a following turn.
    std::vector<pollfd> fds;
    fds.push_back({wake_fd, POLLIN, 0});
    fds.push_back({timer_fd, POLLIN, 0});
    fds.push_back({signal_fd, POLLIN, 0});
    // poll skips negative descriptors, so -1 stands for no connection.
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
        drain(wake_fd);
    if (fds[1].revents) {
        drain(timer_fd);
        // The timerfd follows the system's clock and px_now_ms may lag behind it, in which case
        // the timer is armed for the rest. A due tick stays set for take_one.
        if (timer_due != 0 && !timer_is_due())
            arm_timer_fd();
    }
    if (fds[2].revents)
        signal_ready = true;
}

// One turn of the loop; true when a message ended it. took_messages tells whether step 1 took any.
bool run_turn(int& exit_code, int wait_ms, bool& took_messages) {
    // Local to the turn, so a nested loop counts its own queue runs.
    queue_mark mark = queue_mark::not_run;
    // Goes on until take_one finds nothing, so the steps below run only once messages, painting
    // and the due timer are used up.
    for (;;) {
        const take_result result = take_one(exit_code, mark);
        if (result == take_result::ended)
            return true;
        if (result == take_result::none)
            break;
        took_messages = true;
    }
    {
        auto end = px_window_list.end();
        for (auto it = px_window_list.begin(); !(it == end); ++it)
            px_flush_mouse_move(*it);
    }
    px_run_deferred_calls();
    // Runs after the other messages have had their turn. A wake posted by this run is taken in the
    // next turn.
    if (mark == queue_mark::second_run_requested)
        run_queue();
    px_accept_single_instance_connections();
    // A copy, because serve may add or remove sources and so change loop_sources during the walk.
    // One added now is first served in the next turn.
    const std::vector<loop_source> sources = loop_sources;
    for (const loop_source& source : sources)
        source.serve();
    // Work created by the steps above is taken in a new turn before layout and sleep.
    if (loop_message_waiting())
        return false;
    {
        auto end = px_window_list.end();
        for (auto it = px_window_list.begin(); !(it == end); ++it) {
            if ((*it)->handler)
                (*it)->handler->layout_frame();
        }
    }
    px_run_deferred_calls();
    // Layout or a deferred call may have made new work; the wait checks for it again and then
    // returns at once.
    wait_for_messages(wait_ms);
    return false;
}

} // namespace

bool loop_open() {
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // The session ends through these signals; they are blocked so that only the loop sees them.
    // px_init runs before other threads start, and threads inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    // The old mask is kept for loop_close, and the flag tells whether there is one to restore.
    signals_blocked = pthread_sigmask(SIG_BLOCK, &signals, &previous_signal_mask) == 0;
    // A signalfd delivers only blocked signals; unblocked, they would take their usual action,
    // which by default ends the process.
    signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (wake_fd < 0 || timer_fd < 0 || signal_fd < 0) {
        // Logged before loop_close, whose own system calls may change errno.
        log_stream() << "Unable to create the main loop's descriptors: " << std::strerror(errno);
        // Also works after a partial open: it closes just the descriptors that were made and puts
        // the signal mask back.
        loop_close();
        return false;
    }
    return true;
}

void loop_close() {
    // Each becomes -1 once closed, so a second call closes nothing and later posts write to no
    // stale descriptor.
    for (int* fd : {&wake_fd, &timer_fd, &signal_fd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (signals_blocked)
        pthread_sigmask(SIG_SETMASK, &previous_signal_mask, nullptr);
    signals_blocked = false;
    {
        std::lock_guard lock(messages_mutex);
        thread_messages.clear();
    }
    clear_posted_window_messages();
    timer_due = 0;
    signal_ready = false;
    quit_pending = false;
    quit_code = 0;
    loop_sources.clear();
}

void loop_arm_timer(int64_t due_tick) {
    // There is one timer: a new tick replaces the previous one, be it earlier or later.
    timer_due = due_tick;
    arm_timer_fd();
}

int64_t loop_timer_due() {
    return timer_due;
}

size_t loop_thread_message_count() {
    std::lock_guard lock(messages_mutex);
    return thread_messages.size();
}

void loop_post_quit(int exit_code) {
    quit_pending = true;
    quit_code = exit_code;
}

bool loop_message_waiting() {
    // Must agree with take_one on what counts as work. Something only take_one knew of would be
    // slept over; something only this function knew of would keep the loop spinning.
    return thread_message_waiting() || posted_window_message_waiting() || signal_ready ||
           (px_state.backend && px_state.backend->has_pending_events()) || quit_pending ||
           window_to_paint() != nullptr || timer_is_due();
}

void px_post_thread_message(uint32_t message, intptr_t wparam) {
    {
        std::lock_guard lock(messages_mutex);
        // Queued before the eventfd is written, so the loop finds the message when it wakes.
        thread_messages.push_back({message, wparam});
    }
    if (wake_fd >= 0) {
        const uint64_t one = 1;
        // The result can be ignored: a write that fails because the counter is full leaves the
        // descriptor readable, and the loop wakes anyway.
        [[maybe_unused]] ssize_t written = write(wake_fd, &one, sizeof one);
    }
}

uint32_t px_ping() {
    return PX_WM_PING;
}

void px_quit() {
    loop_post_quit(0);
}

int px_run_message_loop() {
    // Returned as it is when the loop ends without a PX_WM_SET_EXIT_CODE.
    int exit_code = -1;
    // Takes up work queued before the loop began and arms the timer for the next timed item,
    // without relying on a wake message.
    run_queue();
    for (;;) {
        bool took = false;
        if (run_turn(exit_code, -1, took))
            return exit_code;
    }
}

// Returns false when the loop was ended, and only then writes exit_code; true means that nothing
// is left to take.
bool px_pump_message_loop(int timeout_ms, int* exit_code) {
    int code = -1;
    bool first = true;
    for (;;) {
        bool took = false;
        const bool waiting = loop_message_waiting();
        // Only the first turn may sleep, and only if nothing was waiting. With a timeout of 100,
        // it waits up to 100 ms, and the following turns take what arrived with a wait of 0.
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
    // Ids are not reused, even after loop_close, so an old id cannot remove a newer source.
    const int id = next_source_id++;
    loop_sources.push_back({id, fd, std::move(serve)});
    return id;
}

void px_remove_loop_source(int id) {
    // An unknown id removes nothing. The descriptor is not closed here; that stays with whoever
    // added it.
    std::erase_if(loop_sources, [id](const loop_source& source) { return source.id == id; });
}
