// Inside the platform layer: the window procedure that turns native messages into platform events.
#pragma once

#include "platform/window/backend.h"
#include "platform/window/native_message.h"

struct px_window_t;

// Handles one native message of a window. For keys, answers whether the handler consumed it: text
// is produced only for a key-down that was not consumed.
bool px_window_proc(px_window_t* window, const native_message& message);

// Paints the window's damaged area.
void px_paint_window(px_window_t* window);

// Adds an area (client pixels) to the window's damage; the loop paints it when nothing else waits.
void add_damage(px_window_t* window, pixel_rect area);

// Messages posted to a window (a close request), handled by the loop in order with its messages.
void post_window_message(px_window_t* window, native_message message);
bool take_posted_window_message();
bool posted_window_message_waiting();
void clear_posted_window_messages();

// The destruction sequence: destroy event, owner enabled again, record removed, handler deleted.
// Destroying the last window posts a quit unless quit is false.
void destroy_window_record(px_window_t* window, bool quit_when_last);

// Frees the shared raster back buffer.
void release_back_buffer();
