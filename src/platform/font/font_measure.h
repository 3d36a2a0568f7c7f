// Measuring text and font requests through a font record.
#pragma once

#include "platform/fx_font.h"

#include <string_view>

struct px_font;

// A font request: face (not owned; null for the default face), size in pixels, option word.
struct font_spec {
    const char* face = nullptr;
    float size = 0;
    theme_font_options flags = 0;
};

// The request a control makes when its theme gives a face (or none), a size (0 for the default) and
// options: the shaping kind unless "gdi" is asked for, and the default sizes 10 (monospace), 11, or
// 14 for large text.
font_spec make_font_spec(const char* face, float size, theme_font_options flags, bool monospace, bool large);

struct font_ascent_descent_pair {
    float ascent = 0;
    float descent = 0;
};
font_ascent_descent_pair font_ascent_descent(const px_font& font);
float font_line_height(const px_font& font);
// The advance width of the shaped UTF-8 text.
float font_text_width(const px_font& font, std::string_view text);
float font_em_width(const px_font& font);
bool font_is_monospace(const px_font& font);

struct font_em_metric_pair {
    float char_width = 0;
    bool monospace = false;
};
// Fills the font's char_width and monospace fields on first use from "M" and "i".
font_em_metric_pair font_em_metrics(fx_font& font);
