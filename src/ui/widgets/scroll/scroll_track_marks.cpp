// The scroll marks a track draws over its themed layers.
#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

// Marks under the puck are drawn faint, so the puck stays readable.
constexpr double under_puck_alpha = 0.3;

} // namespace

void scroll_track_control::draw(px_render_context& context, rect clip) {
    themed_control::draw(context, clip);
    // Without a content length the marks have no scale to be placed on.
    if (marks_.empty() || !(content_length_ > 0))
        return;
    const double k = height() / content_length_;
    const double s = context.device_scale();
    const auto radius = static_cast<float>(ui_scaled(2));
    const rect puck = first_child() ? first_child()->bounds() : rect{0, -1, 0, -1};
    for (const scroll_mark& mark : marks_) {
        // Half away from zero, on whole device pixels; at least one device pixel tall.
        const double y0 = std::round(mark.start * k * s) / s;
        const double y1 = std::max(mark.end * k, y0 + 1 / s);
        uint32_t alpha = mark.color.alpha();
        if (y1 >= puck.y0 && y0 <= puck.y1)
            alpha = static_cast<uint32_t>(alpha * under_puck_alpha);
        const rgba8 fill{(mark.color.value & 0x00FFFFFF) | (alpha << 24)};
        rect r{0, y0, width(), y1};
        float radii[4] = {radius, radius, radius, radius};
        context.draw_rounded_rect(&r, fill, radii, nullptr);
    }
}
