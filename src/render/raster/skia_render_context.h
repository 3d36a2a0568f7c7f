// The CPU render context: draws into a 32-bit pixel buffer it does not own. Shapes, lines, images and
// gradients go through a cairo canvas; solid whole-pixel fills, glyphs and polylines are written by
// our own pixel routines.
#pragma once

#include "render/px_render_context.h"
#include "render/render_context_state.h"
#include "render/texture/cairo_handles.h"

#include <cstdint>
#include <memory>

class texture_cache;

class skia_render_context final : public px_render_context {
public:
    skia_render_context(texture_cache* textures, const pixel_access& target, pixel_rect clip,
                        std::int32_t rendering_params_index, double device_scale);
    skia_render_context(const skia_render_context&) = delete;
    skia_render_context& operator=(const skia_render_context&) = delete;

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
    void draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float width) override;
    void draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke, float stroke_width,
                      float corner_size, corner_kind corners) override;
    void draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1, rgba8 color2) override;

    void translate(double dx, double dy) override { state_.translate(dx, dy); }
    void scale(double sx, double sy) override { state_.scale(sx, sy); }
    void clip_rect(rect r) override;
    void save(bool) override { state_.save(); }
    void restore() override;
    bool access_pixels(pixel_access& out) override;
    vec2 get_translation() const override { return state_.translation(); }
    vec2 get_scale() const override { return state_.scale(); }
    pixel_rect get_clip() const override { return state_.clip(); }
    double device_scale() const override { return state_.device_scale(); }
    std::uintptr_t invoke(std::uintptr_t unused, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                          std::uintptr_t d, px_render_invoke_function function) override;

    bool supports_batching() const override { return false; }
    void begin_glyph_batch() override {}
    void end_glyph_batch() override {}
    void begin_rect_batch() override {}
    void end_rect_batch() override {}
    void begin_line_batch() override {}
    void end_line_batch() override {}

private:
    cairo_t* canvas() const { return canvas_.get(); }
    cairo_surface_t* device() const { return device_.get(); }
    void apply_clip();
    // A cairo canvas that met an invalid argument ignores every later call; this one puts a fresh
    // canvas in its place so that one bad call costs at most that call, never the rest of the frame.
    void recover_canvas();
    struct canvas_guard;
    void reset_canvas();
    void stroke_and_fill(rgba8 color);
    void draw_image(const rect& r, const rect_style& style);
    void draw_borders(const rect& r, const float* radii, const border_style& border);

    texture_cache* textures_;
    pixel_access target_;
    // The canvas refers to the surface: it is declared after it so that it goes first.
    cairo_surface_handle device_;
    cairo_canvas_handle canvas_;
    render_context_state state_;
    std::int32_t rendering_params_index_;
};

// A context over the 1x pixels of a texture, with device scale 1.
std::unique_ptr<px_render_context> create_offscreen_render_context(std::int32_t texture_id,
                                                                   double rendering_params_index);

// Installs the raster context into window painting, the glyph-cache hooks into font records and the
// frame statistics into the paint hooks, and the maker of the textures of windows' icons.
void install_raster_renderer();
