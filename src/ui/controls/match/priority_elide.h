// Shortening a text to a width by importance: the characters with the highest scores (late in a
// word, in the middle of directory names) turn into "…" first; matched characters, slashes and
// word starts last. The first character always stays.
#pragma once

#include "core/text/fuzzy_match.h"
#include "core/text/unicode.h"

#include <cstdint>
#include <string>

class font_glyph_cache;

// Widths of characters as they will be drawn; matched characters are drawn bold.
class elision_advances {
public:
    virtual float advance(char32_t code_point, bool bold) = 0;

protected:
    ~elision_advances() = default;
};

// costs holds one path position cost per code point. matches is rewritten to the positions in the
// result; elided, when given, tells whether the whole text was wider than available.
std::u32string priority_elide(u32_range text, const int8_t* costs, elision_advances& advances,
                              float available, match_position_set& matches, bool* elided = nullptr);
// Callers without matches pass the same cache twice.
std::u32string priority_elide(u32_range text, const int8_t* costs, font_glyph_cache& regular,
                              font_glyph_cache& bold, float available, match_position_set& matches,
                              bool* elided = nullptr);
