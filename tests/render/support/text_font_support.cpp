// The text-font test fixtures.
#include "render/support/text_font_support.h"

#include "core/text/unicode.h"
#include "render/raster/glyph_cache.h"

#include <cstdlib>

namespace test_support {

// The final 1 makes setenv replace a value inherited from the environment, so the machine's own
// font setup cannot change the results.
void use_test_fonts() {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    install_glyph_cache_hooks();
}

// The emptiness test keeps an unset `widened` from matching an empty text. Only the total width
// grows; the glyph positions stay as shaped.
fx_layout_ptr counting_font::adjusted(const std::u32string& text, fx_layout_ptr layout) const {
    if (!widened.empty() && text == widened)
        layout->width += widen_by;
    return layout;
}

fx_layout_ptr counting_font::shape_utf32(const char32_t* code_points, std::size_t count) {
    shaped.emplace_back(code_points, count);
    return adjusted(shaped.back(), inner_->shape_utf32(code_points, count));
}

// The text is decoded for the record and for comparison with `widened`, so both entry points match
// alike, but the inner font still receives the original UTF-8 bytes.
fx_layout_ptr counting_font::shape_utf8(const char* text, std::size_t length) {
    shaped.push_back(utf8_to_utf32(substring(text, length)));
    return adjusted(shaped.back(), inner_->shape_utf8(text, length));
}

// font() casts without a check, so record.font must go on holding the counting_font created here.
counted_font_record::counted_font_record(const char* face, float size) {
    record.name = face;
    record.size = size;
    record.flags = font_option::directwrite | font_option::gray_antialias;
    record.use_count = 1;
    record.font = std::make_unique<counting_font>(create_direct_write_font(face, size, record.flags));
}

// Copies the glyphs, so the record does not depend on the run living past the call. `run` must not
// be null, although the base class accepts that.
void glyph_recording_context::keep(const char* operation, vec2 origin, rgba8 color, const fx_layout* run) {
    glyph_call call;
    call.operation = operation;
    call.origin = origin;
    call.color = color;
    call.glyphs.assign(run->glyphs(), run->glyphs() + run->count);
    call.width = run->width;
    glyph_calls.push_back(std::move(call));
}

// Keeps the origin before any transform, then forwards, so the same call also appears in the base
// log with its origin in pixels. The faded and clipped variants follow this pattern, and their
// limits reach only that log.
void glyph_recording_context::draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                          bool suppress_color_glyphs) {
    keep("draw_glyphs", origin, color, run);
    recording_render_context::draw_glyphs(font, origin, color, run, suppress_color_glyphs);
}

void glyph_recording_context::draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                                bool suppress_color_glyphs, float fade_start,
                                                float fade_end) {
    keep("draw_glyphs_faded", origin, color, run);
    recording_render_context::draw_glyphs_faded(font, origin, color, run, suppress_color_glyphs, fade_start,
                                                fade_end);
}

void glyph_recording_context::draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color,
                                                  const fx_layout* run, bool suppress_color_glyphs,
                                                  float clip_start, float clip_end) {
    keep("draw_glyphs_clipped", origin, color, run);
    recording_render_context::draw_glyphs_clipped(font, origin, color, run, suppress_color_glyphs, clip_start,
                                                  clip_end);
}

} // namespace test_support
