// Transform, clip and save stack of a render context.
#include "render/render_context_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// Keeps a drawing transform as a pixel translation plus a scale, together with a clip already in
// pixels. Each translate is multiplied by the scale in force at that call, so the order of
// translate and scale calls matters, and later transform changes leave an earlier clip alone. save
// and restore handle all three values as one unit, last in, first out.
std::int32_t clamp_to_int32(double value) {
    // std::clamp would pass NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const double low = std::numeric_limits<std::int32_t>::min();
    const double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}
} // namespace

pixel_rect transform_to_pixel_rect(rect r, vec2 translation, vec2 scale) {
    // At scale 1.5, x from 0.3 to 10.2 becomes 0.45 to 15.3, so 0 to 16.
    return {clamp_to_int32(std::floor(r.x0 * scale.x + translation.x)),
            clamp_to_int32(std::floor(r.y0 * scale.y + translation.y)),
            clamp_to_int32(std::ceil(r.x1 * scale.x + translation.x)),
            clamp_to_int32(std::ceil(r.y1 * scale.y + translation.y))};
}

render_context_state::render_context_state(double device_scale, pixel_rect clip)
    : device_scale_(device_scale), translation_{0, 0}, scale_{device_scale, device_scale}, clip_(clip) {}

void render_context_state::translate(double dx, double dy) {
    translation_.x += dx * scale_.x;
    translation_.y += dy * scale_.y;
}

void render_context_state::scale(double sx, double sy) {
    scale_.x *= sx;
    scale_.y *= sy;
}

void render_context_state::clip_rect(rect r) {
    clip_ = intersect_pixel_rects(clip_, transform_to_pixel_rect(r, translation_, scale_));
}

void render_context_state::save() {
    saved_.push_back({translation_, scale_, clip_});
}

bool render_context_state::restore() {
    if (saved_.empty())
        return false;
    translation_ = saved_.back().translation;
    scale_ = saved_.back().scale;
    clip_ = saved_.back().clip;
    saved_.pop_back();
    return true;
}
