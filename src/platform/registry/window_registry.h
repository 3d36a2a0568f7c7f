// Inside the platform layer: the registry of live native windows, what it answers about one (alive,
// client scale) and the damage each collects until the loop paints it.
#pragma once

#include <memory>

#include "core/containers/tracked_vector.h"
#include "platform/state/backend.h"

struct px_window_t;

// Every live native window, in creation order.
extern tracked_vector<px_window_t*> px_window_list;

bool px_window_alive(const px_window_t* window);

// Adds a window record to the list; the registry owns it until unregister_window hands it back.
px_window_t* register_window(std::unique_ptr<px_window_t> window);
std::unique_ptr<px_window_t> unregister_window(px_window_t* window);

// The client scale: the window's own scale in the per-monitor DPI modes, else the system scale.
double px_client_scale(const px_window_t* window);

// Adds an area (client pixels) to the window's damage; the loop paints it when nothing else waits.
void add_damage(px_window_t* window, pixel_rect area);

// The first visible window with damage, or none.
px_window_t* window_needing_paint();
