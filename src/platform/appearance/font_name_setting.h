// The desktop's font setting ("Sans Bold 10": a family, style words, a size in points) as a font
// request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fx_font.h"

struct font_name_setting {
    std::string face;
    double pixels = 0; // the size in DIP (96 per inch)
    theme_font_options options = 0;
};

// None when the text has no family or no positive size.
std::optional<font_name_setting> parse_font_name_setting(std::string_view text);
