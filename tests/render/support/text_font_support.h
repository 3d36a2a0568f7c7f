// Fixtures for the text engine's font tests: the DejaVu-only font set, a platform font that counts
// what it shapes, and a recording context that keeps the glyph runs it is handed.
#pragma once

#include "platform/font/font_lookup.h"
#include "platform/fx_font.h"
#include "render/support/recording_render_context.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Points fontconfig at the DejaVu faces (before its first use) and installs the raster renderer's
// glyph-cache hooks.
void use_test_fonts();

// Forwards to a real font and keeps every text it is asked to shape.
class counting_font : public fx_font {
public:
    explicit counting_font(std::unique_ptr<fx_font> inner) : inner_(std::move(inner)) {}

    theme_font_options flags() const override { return inner_->flags(); }
    fx_metrics metrics() const override { return inner_->metrics(); }
    fx_layout_ptr shape_utf32(const char32_t* code_points, std::size_t count) override;
    fx_layout_ptr shape_utf8(const char* text, std::size_t length) override;
    void glyph_box(std::uint32_t glyph, float scale, vec2& origin, vec2& size) override {
        inner_->glyph_box(glyph, scale, origin, size);
    }
    void rasterize_glyph(std::uint32_t glyph, vec2 position, float scale, const pixel_access& target,
                         rgba8 color, std::uint32_t rendering_params_index) override {
        inner_->rasterize_glyph(glyph, position, scale, target, color, rendering_params_index);
    }
    bool is_color_glyph(std::uint32_t glyph) override { return inner_->is_color_glyph(glyph); }
    bool needs_dark_text_variant(const fx_glyph* glyphs, rgba8 color, float x) override {
        return inner_->needs_dark_text_variant(glyphs, color, x);
    }
    const gamma_table_pair* gamma_tables() const override { return inner_->gamma_tables(); }

    // Every shaped text, as code points (UTF-8 input decoded).
    std::vector<std::u32string> shaped;
    // Layouts of exactly this text come out this much wider (to tell two equal advances apart).
    std::u32string widened;
    float widen_by = 0;

private:
    fx_layout_ptr adjusted(const std::u32string& text, fx_layout_ptr layout) const;
    std::unique_ptr<fx_font> inner_;
};

// A font record of its own (not in the process-wide directory) over a counting DejaVu face.
struct counted_font_record {
    counted_font_record(const char* face, float size);
    counting_font& font() { return *static_cast<counting_font*>(record.font.get()); }
    px_font record;
};

// A glyph-drawing call as the font code made it (origin in layout units).
struct glyph_call {
    std::string operation;
    vec2 origin;
    rgba8 color;
    std::vector<fx_glyph> glyphs;
    float width = 0;
};

class glyph_recording_context : public recording_render_context {
public:
    void draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                     bool suppress_color_glyphs) override;
    void draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                           bool suppress_color_glyphs, float fade_start, float fade_end) override;
    void draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                             bool suppress_color_glyphs, float clip_start, float clip_end) override;

    std::vector<glyph_call> glyph_calls;

private:
    void keep(const char* operation, vec2 origin, rgba8 color, const fx_layout* run);
};

} // namespace test_support
