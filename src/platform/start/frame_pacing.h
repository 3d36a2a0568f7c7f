// Inside the platform layer: the frame-pacing thread's life and state.
#pragma once

#include "platform/px_event.h"

// Starts the pacing thread waiting at its closed gate (when the backend paces with a thread).
void start_pacing_thread();
// Opens the gate with pacing off, so that the thread ends, and waits for it.
void stop_pacing_thread();
bool frame_pacing_active();
