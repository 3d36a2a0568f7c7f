// Edge shadows: a gradient strip along each edge of the viewport that has content beyond it, fading
// in over the last units of scrolling towards that edge.
#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// Replaces the top byte and keeps the colour channels; alpha has to be within 0 to 255, as higher
// bits would be lost in the shift.
rgba8 with_alpha(rgba8 c, uint32_t alpha) {
    return rgba8{(c.value & 0x00FFFFFFu) | (alpha << 24)};
}

} // namespace

void scroll_area_control::draw_over(px_render_context& context, rect) {
    if (!shadows_enabled)
        return;
    // The strips are placed on the viewport's bounds, so they stay at its edges while the content
    // moves beneath them.
    const rect v = viewport_->bounds();
    const vec2 o = scroll_offset(true);
    const vec2 vp = viewport_size();
    const vec2 cs = content_size_;
    // Content left beyond each edge, in the order left, top, right, bottom that the colours, sizes
    // and the switch below share. An offset past an end makes that edge's distance negative, which
    // hides its shadow.
    const double distance[4] = {o.x, o.y, std::max(0.0, cs.x - vp.x) - o.x, std::max(0.0, cs.y - vp.y) - o.y};
    bool any = false;
    bool shown[4];
    for (int edge = 0; edge < 4; ++edge) {
        shown[edge] = shadow_colors_[edge].value != 0 && shadow_sizes_[edge] > 0 && distance[edge] > 0;
        any = any || shown[edge];
    }
    // Leaves before the context's state is saved, so save and restore stay paired.
    if (!any)
        return;
    context.save(false);
    const double full = ui_scaled(16);
    for (int edge = 0; edge < 4; ++edge) {
        if (!shown[edge])
            continue;
        const double size = shadow_sizes_[edge];
        rect strip;
        vec2 outer;
        vec2 inner;
        switch (edge) {
        case scroll_edge_left:
            strip = {v.x0, v.y0, v.x0 + size, v.y1};
            outer = {v.x0, v.y0};
            inner = {v.x0 + size, v.y0};
            break;
        case scroll_edge_top:
            strip = {v.x0, v.y0, v.x1, v.y0 + size};
            outer = {v.x0, v.y0};
            inner = {v.x0, v.y0 + size};
            break;
        case scroll_edge_right:
            strip = {v.x1 - size, v.y0, v.x1, v.y1};
            outer = {v.x1, v.y0};
            inner = {v.x1 - size, v.y0};
            break;
        default:
            strip = {v.x0, v.y1 - size, v.x1, v.y1};
            outer = {v.x0, v.y1};
            inner = {v.x0, v.y1 - size};
            break;
        }
        const rgba8 color = shadow_colors_[edge];
        // The shadow grows with the distance left: at 4 of a full 16, an alpha of 200 is drawn as
        // 50. The test on full avoids a division by zero.
        const double fraction = full > 0 ? std::min(distance[edge] / full, 1.0) : 1.0;
        const auto alpha = static_cast<uint32_t>(std::lround(color.alpha() * fraction));
        // The gradient runs from the viewport's edge inwards and ends in the same colour at alpha
        // 0, so only the opacity changes along the strip.
        context.draw_linear_gradient(&strip, &outer, &inner, with_alpha(color, alpha), with_alpha(color, 0));
    }
    context.restore();
}
