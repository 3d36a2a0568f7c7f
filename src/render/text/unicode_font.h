// The text engine's font interfaces: fonts that measure and draw code-point text on a Canvas, the
// placeholder NullFont, and the factory that hands out fonts by name, size and options.
#pragma once

#include "core/base/color.h"
#include "core/text/unicode.h"
#include "platform/geometry.h"
#include "render/text/code_point_map.h"
#include "render/text/font_options.h"

#include <cstdint>
#include <string>

class Canvas;

// How a run of text is drawn, beside its font and position.
struct text_run_style {
    rgba8 color;
    // Spaces draw a middle dot in whitespace_color.
    bool show_whitespace = false;
    rgba8 whitespace_color;
    // Only glyphs between clip_start and clip_end (x in layout units) are drawn.
    bool clip = false;
    float clip_start = 0;
    float clip_end = 0;
};

class UnicodeFont {
public:
    explicit UnicodeFont(float line_height);
    virtual ~UnicodeFont() = default;
    UnicodeFont(const UnicodeFont&) = delete;
    UnicodeFont& operator=(const UnicodeFont&) = delete;

    // The width of "M".
    virtual float char_width() = 0;
    virtual bool is_monospace() = 0;
    virtual float ascent() = 0;
    virtual float descent() = 0;
    virtual float text_width(u32_range text) = 0;
    virtual rect glyph_bounds(std::uint32_t code_point) = 0;
    virtual void draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) = 0;
    virtual float advance(std::uint32_t code_point) = 0;

    // Whole pixels.
    float line_height;
    // The text engine's advance caches: code points outside U+0020..U+007F, and those 96 (-1 until
    // measured).
    code_point_map<float> advance_map;
    float ascii_advances[96];
};

// Stands in where no real font is wanted ("#Null"): fixed metrics, draws nothing.
class NullFont : public UnicodeFont {
public:
    NullFont() : UnicodeFont(10) {}
    float char_width() override { return 10; }
    bool is_monospace() override { return true; }
    float ascent() override { return 7; }
    float descent() override { return 3; }
    // The code-point count plus 10.
    float text_width(u32_range text) override;
    rect glyph_bounds(std::uint32_t) override { return {0, 0.1, 10, 0.9}; }
    void draw(Canvas&, vec2, u32_range, const text_run_style&) override {}
    float advance(std::uint32_t) override { return 10; }
};

class FontFactory {
public:
    virtual ~FontFactory() = default;
    // size in points. Never null; the factory owns the font.
    virtual UnicodeFont* get_font(const std::string& name, float size, factory_font_options options) = 0;
};
