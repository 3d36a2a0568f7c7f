// A monitor as the window layer sees it, and the lookup of the monitor under a screen point.
#pragma once

#include "platform/geometry.h"

#include <optional>
#include <span>

struct px_monitor_info {
    // The full monitor rectangle (not the work area), in screen pixels divided by the monitor's scale.
    ::rect rect;
    double scale = 1;
};

// The first monitor whose rectangle holds the point (right and bottom edges excluded), else the first
// monitor of the list, else nothing. `monitors` is the list in the order the system reports it.
std::optional<px_monitor_info> px_monitor_at(vec2 point, std::span<const px_monitor_info> monitors);
