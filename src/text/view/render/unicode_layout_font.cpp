// Measuring for the storage's layouts through the render library's fonts.
#include "text/view/render/unicode_layout_font.h"

#include "render/text/cached_char_advance.h"

float unicode_layout_font::measure(const char32_t* begin, const char32_t* end) {
    return font_.text_width(u32_range(begin, end));
}

float unicode_layout_font::measure(char32_t code_point) {
    return cached_char_advance(font_, code_point == U'\n' ? U' ' : code_point);
}
