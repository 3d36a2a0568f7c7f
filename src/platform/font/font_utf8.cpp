// The fonts decode with the shared automaton, so malformed text is treated the same way everywhere.
#include "platform/font/font_utf8.h"

conversion_status decode_utf8(const char* text, std::size_t length, std::vector<char32_t>& out) {
    // One code point per byte at most, so the output never fills up.
    const std::size_t first = out.size();
    out.resize(first + length);
    const char* in = text;
    char32_t* next = out.data() + first;
    const conversion_status status =
        convert_utf8_to_utf32(in, text + length, next, out.data() + out.size(), false);
    out.resize(static_cast<std::size_t>(next - out.data()));
    return status;
}
