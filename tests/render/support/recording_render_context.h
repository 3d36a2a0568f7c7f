// A render context that draws nothing and records every call, for testing what controls paint.
// Transform, clip and save stack behave as the drawing interface defines them, so recorded
// coordinates are the pixels a real context would use.
#pragma once

#include "render/px_render_context.h"
#include "render/render_context_state.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct recorded_call {
    // The operation's name, as in the interface ("draw_rect", "clip_rect", ...).
    std::string operation;
    // The arguments in a fixed textual form (see recording_render_context.cpp), pixel coordinates
    // for the arguments the operation rewrites into pixels.
    std::string arguments;
    // The clip in force when the call was made.
    pixel_rect clip;
    // Whether a real context would have anything to draw: false for calls whose target lies wholly
    // outside the clip or that the interface defines as drawing nothing.
    bool visible = true;
};

class recording_render_context : public px_render_context {
public:
    explicit recording_render_context(double device_scale = 1.0, pixel_rect clip = {0, 0, 1 << 20, 1 << 20},
                                      bool batching = false);

    const std::vector<recorded_call>& calls() const { return calls_; }
    // One line per call: "operation arguments".
    std::string log() const;
    // The calls of one operation.
    std::vector<recorded_call> calls_of(const std::string& operation) const;
    void clear() { calls_.clear(); }
    // Records a call that has no operation of its own here (a test font's text, say).
    void note(std::string operation, std::string arguments) {
        record(std::move(operation), std::move(arguments));
    }
    std::size_t save_depth() const { return state_.save_depth(); }
    // Open batch brackets per family (glyph, rect, line).
    int open_batches(int family) const { return batch_depth_[family]; }

    void draw_rect(rect* r, const rect_style& style) override;
    void draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) override;
    void draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) override;
    void draw_text(px_font* font, vec2 origin, rgba8 color, substring text,
                   bool suppress_color_glyphs) override;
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
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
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
    bool supports_batching() const override { return batching_; }
    void begin_glyph_batch() override { bracket("begin_glyph_batch", 0, +1); }
    void end_glyph_batch() override { bracket("end_glyph_batch", 0, -1); }
    void begin_rect_batch() override { bracket("begin_rect_batch", 1, +1); }
    void end_rect_batch() override { bracket("end_rect_batch", 1, -1); }
    void begin_line_batch() override { bracket("begin_line_batch", 2, +1); }
    void end_line_batch() override { bracket("end_line_batch", 2, -1); }

private:
    void record(std::string operation, std::string arguments, bool visible = true);
    bool touches_clip(rect pixels) const;
    void bracket(const char* operation, int family, int delta);

    render_context_state state_;
    bool batching_;
    int batch_depth_[3] = {0, 0, 0};
    std::vector<recorded_call> calls_;
};

// A conformance check of the transform, clip and save-stack contract that every render context must
// honour. `make` creates a fresh context of the given device scale whose clip is (0, 0, 1000, 1000).
// Returns the failures, one line each; empty when the context conforms.
std::vector<std::string> check_render_context_state_contract(
    const std::function<std::unique_ptr<px_render_context>(double device_scale)>& make);

} // namespace test_support
