// Drawing a tab that a neighbour covers, its covered edge faded on device pixels.
#include "ui/widgets/tabs/tab_edge_fade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/pixel_access.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"

namespace {

// Paints a tab through a caller's callback and, when exactly one side is covered, blends that edge
// into what was already on the surface. The pixels behind a narrow band are copied and weighted
// before the callback runs, then composited over its output, so the order of copy, draw and blend
// is essential. The callback runs once, or not at all when both sides are covered.
constexpr double covered = 1e-10;
// Tabs may draw shadows past their own bounds: the clip limits only the covered side.
constexpr double far_away = 1e6;

int32_t to_int32(double v) {
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    // NaN passes through clamp unchanged, and converting it or an out-of-range double to an
    // integer is undefined, so both are dealt with before the cast.
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(v, lo, hi));
}

uint32_t scale_channel(uint32_t c, uint32_t f) {
    // Adding 127 rounds to nearest instead of down: 3 scaled by 128 is 511 / 255 = 2, where plain
    // division would give 1.
    return (c * f + 127) / 255;
}

uint32_t scale_pixel(uint32_t p, uint32_t f) {
    return (scale_channel(p >> 24, f) << 24) | (scale_channel((p >> 16) & 0xFF, f) << 16) |
           (scale_channel((p >> 8) & 0xFF, f) << 8) | scale_channel(p & 0xFF, f);
}

// Source-over of premultiplied pixels.
uint32_t over(uint32_t src, uint32_t dst) {
    const uint32_t keep = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = ((src >> shift) & 0xFF) + scale_channel((dst >> shift) & 0xFF, keep);
        // The cap stops a sum above 255 from carrying into the next channel's byte.
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

} // namespace

rect transform_rect(vec2 translation, vec2 scale, rect r) {
    return rect{r.x0 * scale.x + translation.x, r.y0 * scale.y + translation.y,
                r.x1 * scale.x + translation.x, r.y1 * scale.y + translation.y};
}

pixel_rect rect_to_int(rect r) {
    return pixel_rect{to_int32(r.x0), to_int32(r.y0), to_int32(r.x1), to_int32(r.y1)};
}

void draw_tab_with_edge_fade(px_render_context& context, vec2 size, double left_cover, double right_cover,
                             const std::function<void()>& draw) {
    const bool left = left_cover > covered;
    const bool right = right_cover > covered;
    if (!left && !right) {
        draw();
        return;
    }
    if (left && right)
        return;

    const double g = ui_scaled(6);
    const double w = size.x;
    const rect band = left ? rect{left_cover - g, 0, left_cover, 0.2 * size.y}
                           : rect{w - right_cover, 0, w - right_cover + g, 0.2 * size.y};
    // The clip reaches one unit less far than the band. With a left cover of 20 and g of 6, the
    // band spans 14 to 20 and drawing starts at 15.
    const rect keep = left ? rect{left_cover - g + 1, -far_away, far_away, far_away}
                           : rect{-far_away, -far_away, w - right_cover + g - 1, far_away};
    context.save(false);
    context.clip_rect(keep);

    pixel_access pixels;
    pixel_rect device{};
    if (context.access_pixels(pixels) && pixels.pixels) {
        rect mapped = transform_rect(context.get_translation(), context.get_scale(), band);
        mapped = rect{std::ceil(mapped.x0), std::ceil(mapped.y0), std::ceil(mapped.x1), std::ceil(mapped.y1)};
        device = intersect_pixel_rects(rect_to_int(mapped), context.get_clip());
        // Limiting the band to the buffer keeps the row and column indexing below in bounds.
        // Without pixel access the rectangle stays empty, which selects the plain clipped draw.
        device = intersect_pixel_rects(device, pixel_rect{0, 0, pixels.width, pixels.height});
    }
    if (device.empty()) {
        draw();
        context.restore();
        return;
    }

    // What lies behind the band, weighted by how much of it must show through the tab.
    const int32_t columns = device.width();
    std::vector<uint32_t> cover(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i) {
        const double u = double(i) / columns;
        // A smoothstep curve, flat at both ends. Four columns on a left cover get weights 255,
        // 215, 127 and 39, so the background dominates at the outer edge; a right cover gets 0,
        // 39, 127 and 215.
        const double ramp = 255 * u * u * (3 - 2 * u);
        cover[size_t(i)] = uint32_t(left ? 255 - ramp : ramp);
    }
    std::vector<uint32_t> saved(size_t(columns) * size_t(device.height()));
    for (int32_t y = device.y0; y < device.y1; ++y) {
        const uint32_t* row = pixels.pixels + size_t(y) * size_t(pixels.stride);
        for (int32_t i = 0; i < columns; ++i)
            saved[size_t(y - device.y0) * size_t(columns) + size_t(i)] =
                scale_pixel(row[device.x0 + i], cover[size_t(i)]);
    }
    draw();
    for (int32_t y = device.y0; y < device.y1; ++y) {
        uint32_t* row = pixels.pixels + size_t(y) * size_t(pixels.stride);
        for (int32_t i = 0; i < columns; ++i)
            row[device.x0 + i] =
                over(saved[size_t(y - device.y0) * size_t(columns) + size_t(i)], row[device.x0 + i]);
    }
    context.restore();
}
