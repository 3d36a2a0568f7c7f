// Code-point advances cached on the font itself, so that layout and view settings measure each
// character of a font once.
#pragma once

#include "render/text/unicode_font.h"

#include <cstdint>

// The font's advance of the code point in pixels; U+0020..U+007F in the font's table, other code
// points in its map.
float cached_char_advance(UnicodeFont& font, std::uint32_t code_point);
