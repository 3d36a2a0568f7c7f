// Inside the platform layer: the signals that end the session (SIGTERM, SIGHUP, SIGINT), blocked
// for every thread and read by the loop through a signalfd.
#pragma once

// Blocks the signals and creates the signalfd; false when it cannot be made. px_init runs before
// other threads start, and threads inherit the mask. Closing restores the previous mask.
bool session_signals_open();
void session_signals_close();
int session_signal_fd();

// The loop's wait saw the descriptor ready; the loop serves it in turn with its other messages.
void mark_session_signal_ready();
bool session_signal_ready();
// Reads every signal that arrived; false when none did. signal_number is the last one.
bool take_session_signal(int& signal_number);
