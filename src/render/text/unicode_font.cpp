// The font interface's advance caches and the placeholder font.
#include "render/text/unicode_font.h"

#include <algorithm>

UnicodeFont::UnicodeFont(float line_height) : line_height(line_height) {
    std::fill(std::begin(ascii_advances), std::end(ascii_advances), -1.0f);
}

float NullFont::text_width(u32_range text) {
    return float(text.size()) + 10.0f;
}
