// The advance caches of UnicodeFont: a table for printable ASCII, an open map for the rest.
#include "render/text/cached_char_advance.h"

float cached_char_advance(UnicodeFont& font, std::uint32_t code_point) {
    if (code_point >= 32 && code_point < 128) {
        float& slot = font.ascii_advances[code_point - 32];
        if (slot < 0)
            slot = font.advance(code_point);
        return slot;
    }
    if (const float* known = font.advance_map.find(code_point_key(code_point)))
        return *known;
    const float measured = font.advance(code_point);
    font.advance_map.insert(code_point_key(code_point), measured);
    return measured;
}
