// The transform, clip and save stack every render context keeps, as the drawing interface defines them.
#pragma once

#include "platform/geometry.h"
#include "render/px_render_context.h"

#include <vector>

// The rectangle in pixels under a transform: min corner floored, max corner ceiled, clamped to the
// 32-bit range.
pixel_rect transform_to_pixel_rect(rect r, vec2 translation, vec2 scale);

class render_context_state {
public:
    // The transform starts as translation (0, 0) and scale (device_scale, device_scale).
    render_context_state(double device_scale, pixel_rect clip);

    // translation += (dx, dy) × scale.
    void translate(double dx, double dy);
    // scale ×= (sx, sy); the translation is kept.
    void scale(double sx, double sy);
    // The clip only shrinks until restore.
    void clip_rect(rect r);
    void save();
    // False (and nothing changes) when nothing was saved.
    bool restore();

    vec2 to_pixels(vec2 p) const {
        return {p.x * scale_.x + translation_.x, p.y * scale_.y + translation_.y};
    }
    rect to_pixels(rect r) const {
        const vec2 a = to_pixels(vec2{r.x0, r.y0}), b = to_pixels(vec2{r.x1, r.y1});
        return {a.x, a.y, b.x, b.y};
    }

    vec2 translation() const { return translation_; }
    vec2 scale() const { return scale_; }
    pixel_rect clip() const { return clip_; }
    double device_scale() const { return device_scale_; }
    std::size_t save_depth() const { return saved_.size(); }

private:
    struct saved_state {
        vec2 translation;
        vec2 scale;
        pixel_rect clip;
    };

    double device_scale_;
    vec2 translation_;
    vec2 scale_;
    pixel_rect clip_;
    std::vector<saved_state> saved_;
};
