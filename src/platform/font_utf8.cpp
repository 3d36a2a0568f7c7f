// A strict UTF-8 decoder: the fonts must treat malformed text the same way every time.
#include "platform/font_utf8.h"

// Decodes in one forward pass, copying ASCII bytes directly and gathering longer sequences
// completely before checking their range. A code point is appended only after its checks pass, so
// a fault leaves the earlier ones in the output.
utf8_status decode_utf8(const char* text, std::size_t length, std::vector<char32_t>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, value = lead & 0x07, minimum = 0x10000;
        } else {
            // Reached by a continuation byte with no lead before it, such as 0x80, and by 0xF8 and
            // above.
            return utf8_status::malformed;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= length)
                return utf8_status::truncated;
            if ((p[i + k] & 0xC0) != 0x80)
                return utf8_status::malformed;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = value << 6 | (p[i + k] & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 yields 0, below 0x80.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return utf8_status::malformed;
        out.push_back(value);
        i += extra + 1;
    }
    return utf8_status::ok;
}
