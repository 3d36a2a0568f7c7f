// Inside the platform layer: the loop's message queue. Thread messages (any thread may post, waking
// the loop through an eventfd), messages posted to a window, and the pending quit. The loop takes
// them; nothing here calls the window procedure or the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/state/native_message.h"

struct px_window_t;

struct thread_message {
    uint32_t message;
    intptr_t wparam;
};

// Creates the wake descriptor; false when it cannot be made. Closing it drops every queued message
// and the pending quit.
bool message_queue_open();
void message_queue_close();
// The descriptor the loop waits on for thread messages, and its reset once the wait returns.
int message_queue_wake_fd();
void message_queue_drain_wake();

bool thread_message_waiting();
std::optional<thread_message> take_thread_message();
// The number of messages in the thread-message queue (for tests).
size_t loop_thread_message_count();

// A message posted to a window (a close request): the loop hands it to the window procedure in
// order with its other messages, unless the window (this serial of it) is gone by then.
struct posted_window_message {
    px_window_t* window;
    uint64_t serial;
    native_message message;
};
void post_window_message(px_window_t* window, native_message message);
std::optional<posted_window_message> take_posted_window_message();
bool posted_window_message_waiting();

// Asks the loop to end (every nested loop in turn). The loop returns the exit code stored by
// PX_WM_SET_EXIT_CODE, not one given here.
void loop_post_quit();
bool loop_quit_pending();
