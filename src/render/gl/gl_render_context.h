// The OpenGL render context: draws one paint pass into the bound frame buffer with the window's GL
// programs, through instanced batches for glyphs, fills and lines and the frame's draw queue.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "render/gl/gl_batches.h"
#include "render/px_render_context.h"
#include "render/render_context_state.h"

class gl_render_data;

class gl_render_context final : public px_render_context {
public:
    // Needs the window's context current and its frame buffer bound. Clears the clip to transparent
    // black (before its first draw); the pixels outside it keep the previous frame. A frame buffer
    // generation other than 0 promises that the buffer holds what the last frame of that generation
    // left: the frame then draws only the tiles whose draws changed.
    gl_render_context(vec2 size, gl_render_data& data, pixel_rect clip, double device_scale,
                      int32_t rendering_params_index, uint64_t frame_buffer_generation = 0);
    // Draws what the open batches, the saved states and the draw queue still hold.
    ~gl_render_context() override;
    gl_render_context(const gl_render_context&) = delete;
    gl_render_context& operator=(const gl_render_context&) = delete;
    // Before anything is drawn: the clip starts from this premultiplied 0xAARRGGBB colour instead of
    // transparent black.
    void start_from(uint32_t background);

    void draw_rect(rect* r, const rect_style& style) override;
    void draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) override;
    void draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) override;
    void draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                     bool suppress_color_glyphs) override;
    void draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                           bool suppress_color_glyphs, float fade_start, float fade_end) override;
    void draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                             bool suppress_color_glyphs, float clip_start, float clip_end) override;
    void draw_line(vec2* p0, vec2* p1, const line_style& style) override;
    void draw_bezier(vec2* p0, vec2* p1, vec2* p2, vec2* p3, const line_style& style) override;
    void draw_polyline(const vec2* points, uint32_t count, rgba8 color, float width) override;
    void draw_polygon(const vec2* points, uint32_t count, rgba8 fill, rgba8 stroke, float stroke_width,
                      float corner_size, corner_kind corners) override;
    void draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1, rgba8 color2) override;

    void translate(double dx, double dy) override { state_.translate(dx, dy); }
    void scale(double sx, double sy) override { state_.scale(sx, sy); }
    void clip_rect(rect r) override;
    void save(bool keep_batches) override;
    void restore() override;
    bool access_pixels(pixel_access& out) override;
    vec2 get_translation() const override { return state_.translation(); }
    vec2 get_scale() const override { return state_.scale(); }
    pixel_rect get_clip() const override { return state_.clip(); }
    double device_scale() const override { return state_.device_scale(); }
    std::uintptr_t invoke(std::uintptr_t unused, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                          std::uintptr_t d, px_render_invoke_function function) override;

    bool supports_batching() const override { return true; }
    void begin_glyph_batch() override;
    void end_glyph_batch() override;
    void begin_rect_batch() override;
    void end_rect_batch() override;
    void begin_line_batch() override;
    void end_line_batch() override;

    // A batch for one font and glyph mode: sub-pixel glyphs at scale.y 1 or more, small text below.
    std::unique_ptr<gl_glyph_cache_batch> make_glyph_batch(px_font* font, gl_glyph_mode mode);

private:
    struct suspended_batches {
        std::unique_ptr<gl_glyph_batch_set> glyphs;
        std::unique_ptr<gl_rect_batch> rects;
        std::unique_ptr<gl_line_batch> lines;
    };
    struct saved_batches {
        std::optional<suspended_batches> batches;
    };

    void apply_clip();
    double flip(double y) const { return size_.y - y; }
    void draw_glyph_run(px_font* font, vec2 origin, rgba8 color, const fx_layout* run, bool suppress,
                        gl_glyph_mode mode, float bound1, float bound2);
    void add_line_primitive(const vec2* points, int count, const line_style& style);

    vec2 size_;
    gl_render_data& data_;
    int32_t rendering_params_index_;
    render_context_state state_;
    std::unique_ptr<gl_glyph_batch_set> glyphs_;
    std::unique_ptr<gl_rect_batch> rects_;
    std::unique_ptr<gl_line_batch> lines_;
    // Beside the state's own stack, one entry per save: the batches a save(false) suspended.
    std::deque<saved_batches> saved_;
};

// The polygon geometry of the context, in pixels with y up.
namespace gl_polygon {
// The point at distance d inside the corner q between p and r (left of both edges).
vec2 miter_point(vec2 p, vec2 q, vec2 r, double d);
// The outline with corners rounded (through `inner_points` arc points each) or bevelled.
std::vector<vec2> shape_corners(const std::vector<vec2>& ring, corner_kind kind, double corner_size,
                                int inner_points);
// The triangle strip of a polyline of width w.
std::vector<vec2> polyline_strip(const std::vector<vec2>& points, double w);
} // namespace gl_polygon
