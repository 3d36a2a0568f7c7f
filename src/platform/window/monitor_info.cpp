// The monitor under a point, falling back to the first monitor so windows never end up nowhere.
#include "platform/monitor_info.h"

std::optional<px_monitor_info> px_monitor_at(vec2 point, std::span<const px_monitor_info> monitors) {
    for (const px_monitor_info& monitor : monitors) {
        const ::rect& r = monitor.rect;
        if (r.x0 <= point.x && point.x < r.x1 && r.y0 <= point.y && point.y < r.y1)
            return monitor;
    }
    if (monitors.empty())
        return std::nullopt;
    return monitors.front();
}
