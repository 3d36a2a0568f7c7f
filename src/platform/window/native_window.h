// Inside the platform layer: the destruction of a window record, shared by px_destroy_window, the
// close reply and shutdown.
#pragma once

struct px_window_t;

// The destruction sequence: owned windows first, destroy event, owner enabled again, record removed,
// handler deleted, native window destroyed. Destroying the last window posts a quit unless
// quit_when_last is false or the window is modal.
void destroy_window_record(px_window_t* window, bool quit_when_last);
