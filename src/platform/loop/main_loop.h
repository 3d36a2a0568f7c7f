// Inside the platform layer: the main loop's wake-up descriptors, its timer and its message queue.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates the eventfd, timerfd and signalfd the loop waits on; false when one cannot be made.
bool loop_open();
// Closes them and drops queued messages.
void loop_close();

// Arms the loop's timer for a tick of the main queue's clock (0 disarms it). When it is due the loop runs the
// main work queue.
void loop_arm_timer(int64_t due_tick);
int64_t loop_timer_due();

// Asks the loop to deliver a quit (ending every nested loop in turn) with the exit code.
void loop_post_quit(int exit_code);

// The number of messages in the loop's thread-message queue (for tests).
size_t loop_thread_message_count();

// True when a turn would find something to take: a message, an input event, a window to paint, a
// due timer or a signal.
bool loop_message_waiting();
