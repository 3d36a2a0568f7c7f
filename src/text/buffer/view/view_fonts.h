// The font half of applying view settings: the requested face, size and options turned into the
// eight font slots, falling back to the regular font where styles would change the text's width.
#pragma once

#include "render/text/font_options.h"

#include <string>

struct view_settings;
class settings;

// What "font_face", "font_size" and the option keys ask for.
struct font_request {
    std::string face = "Consolas";
    // Points, clamped to [2, 128].
    float size = 10;
    factory_font_options bits = 0;
    bool no_bold = false;
    bool no_italic = false;
};

font_request read_font_request(const settings& values);
// Points to whole pixels at 96 per inch.
float font_request_pixels(float points);
// Fills the font slots, the tab width and the wrap width; needs the record's font factory.
void apply_font_request(view_settings& s, const font_request& request, const settings& values);
