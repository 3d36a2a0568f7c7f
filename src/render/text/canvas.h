// The few strokes and fills the text engine draws through, and the platform canvas that passes them
// to a render context.
#pragma once

#include "core/base/color.h"
#include "platform/geometry.h"
#include "render/px_render_context.h"

#include <cstdint>

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fill_rect(rect r, rgba8 color) = 0;
    virtual void draw_line(vec2 p0, vec2 p1, rgba8 color) = 0;
    virtual void draw_stippled_line(vec2 p0, vec2 p1, rgba8 color, float on, float off) = 0;
    // Moves both points up by 1 (the caller sees the moved points): the wave sits under the baseline.
    virtual void draw_squiggle(vec2& p0, vec2& p1, rgba8 color) = 0;
    virtual void draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float width) = 0;
    virtual void draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke,
                              float stroke_width, float corner_size, corner_kind corners) = 0;
    virtual double device_scale() const = 0;
};

// Made on the stack around one drawing pass; the context is not owned.
class px_canvas : public Canvas {
public:
    px_canvas(px_render_context& context, bool suppress_strokes)
        : context(&context), suppress_strokes(suppress_strokes) {}

    void fill_rect(rect r, rgba8 color) override;
    // Horizontal and vertical lines are moved onto pixel centres so that they stay one pixel wide.
    void draw_line(vec2 p0, vec2 p1, rgba8 color) override;
    void draw_stippled_line(vec2 p0, vec2 p1, rgba8 color, float on, float off) override;
    void draw_squiggle(vec2& p0, vec2& p1, rgba8 color) override;
    void draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float width) override;
    void draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke, float stroke_width,
                      float corner_size, corner_kind corners) override;
    double device_scale() const override;

    px_render_context* context;
    // Skips lines, polylines and the platform fonts' text runs that begin with a space.
    bool suppress_strokes;
};
