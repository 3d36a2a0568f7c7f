// The platform's UnicodeFont: a font record measured and drawn through its own glyph cache, and the
// password variant that shows every character as a bullet.
#pragma once

#include "platform/font/font_measure.h"
#include "render/text/code_point_map.h"
#include "render/text/font_glyph_cache.h"
#include "render/text/invisible_characters.h"
#include "render/text/unicode_font.h"

struct px_font;

class px_unicode_font : public UnicodeFont {
public:
    // Takes over one use of the record (the one px_get_font handed out).
    px_unicode_font(px_font& font, invisible_options options);
    ~px_unicode_font() override;

    float char_width() override;
    bool is_monospace() override;
    float ascent() override;
    float descent() override;
    float text_width(u32_range text) override;
    rect glyph_bounds(std::uint32_t code_point) override;
    // Draws on a px_canvas only; with its suppress_strokes set, a text that begins with a space
    // draws nothing.
    void draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) override;
    float advance(std::uint32_t code_point) override;

    px_font& font() const { return *font_; }
    font_glyph_cache& glyphs() { return glyphs_; }

private:
    px_font* font_;
    font_ascent_descent_pair ascent_descent_;
    code_point_map<rect> bounds_cache_;
    font_glyph_cache glyphs_;
};

// Masks texts of any length: each code point measures and draws as U+2022. Glyph bounds stay those
// of the real characters.
class px_password_font : public px_unicode_font {
public:
    explicit px_password_font(px_font& font) : px_unicode_font(font, 0) {}

    float text_width(u32_range text) override;
    // Never clipped, whatever the style asks.
    void draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) override;
    float advance(std::uint32_t code_point) override;
};
