// Text measuring on a font record, and the defaults of font requests.
#include "platform/font/font_measure.h"
#include "platform/font/font_lookup.h"

#include <cmath>

// Turns a control's font wishes into a complete request and measures text by asking the font
// object of a record. Ascent, line height and text width are asked for afresh on each call,
// whereas em width and the monospace test go through font_em_metrics, which shapes two letters
// once.
font_spec make_font_spec(const char* face, float size, theme_font_options flags, bool monospace, bool large) {
    theme_font_options options = flags;
    if (!(options & font_option::gdi))
        options |= font_option::directwrite;
    // Without a face only the size is settled here, so large monospace text goes on to become
    // Consolas at 14, not 10.
    if (size == 0 && large) {
        if (face)
            return {face, 14, options};
        size = 14;
    }
    if (face)
        return {face, size == 0 ? 11.0f : size, options};
    if (monospace)
        return {"Consolas", size == 0 ? 10.0f : size, font_option::directwrite};
    return {"system", size == 0 ? 11.0f : size, options};
}

font_ascent_descent_pair font_ascent_descent(const px_font& font) {
    const fx_metrics m = font.font->metrics();
    return {m.ascent, m.descent};
}

float font_line_height(const px_font& font) {
    return font.font->metrics().line_height;
}

float font_text_width(const px_font& font, std::string_view text) {
    return font.font->shape_utf8(text.data(), text.size())->width;
}

float font_em_width(const px_font& font) {
    return font_em_metrics(*font.font).char_width;
}

bool font_is_monospace(const px_font& font) {
    return font_em_metrics(*font.font).monospace;
}

font_em_metric_pair font_em_metrics(fx_font& font) {
    // A new font holds exactly -1, so later calls skip the shaping and read the stored fields.
    if (font.char_width == -1.0f) {
        const fx_layout_ptr m = font.shape_utf8("M", 1);
        const fx_layout_ptr i = font.shape_utf8("i", 1);
        font.char_width = m->width;
        font.monospace = std::fabs(i->width - m->width) < 0.001f;
    }
    return {font.char_width, font.monospace};
}
