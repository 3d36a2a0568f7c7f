// Palette colours of words.
#include "text/view/render/palette_colour.h"

#include "core/memory/hash.h"

// Picks a word's colour by hashing its text; an empty word and one of spaces alone share an entry.
rgba8 palette_colour(const foreground_palette& palette, u32_range word) {
    const char32_t* end = word.end;
    while (end != word.begin && end[-1] == U' ')
        --end;
    const std::string text = utf32_to_utf8({word.begin, end});
    return palette.entries[substring_hash(substring(text)) & 0xFF];
}
