// Display-list tests of the text view: a fixed-advance font that writes its text into the
// recording render context, and text goldens of what a scene drew.
#pragma once

#include "render/text/unicode_font.h"

#include <string>

namespace test_support {

// Every code point advances 8 pixels; lines are 16 high. draw records "text" with the position,
// colour, the characters (spaces shown as '.'), and the clip and white-space flags when set.
class logging_font : public UnicodeFont {
public:
    logging_font() : UnicodeFont(16) {}
    float char_width() override { return 8; }
    bool is_monospace() override { return true; }
    float ascent() override { return 12; }
    float descent() override { return 4; }
    float text_width(u32_range text) override { return 8.0f * float(text.size()); }
    rect glyph_bounds(std::uint32_t) override { return {0, 4, 8, 12}; }
    void draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) override;
    float advance(std::uint32_t) override { return 8; }
};

// Compares a scene's dump with tests/text/view/golden/<name>.txt (rewritten instead when
// CORVANE_UPDATE_GOLDEN=1; read the diff before committing).
void check_display_golden(const std::string& name, const std::string& dump);

} // namespace test_support
