// UTF-8 helpers the platform layer needs until the core library's Unicode functions are available.
#include "platform/utf8_bridge.h"

namespace {

// Converts between code points and UTF-8 bytes. Both decoding functions go through decode_at,
// which checks one sequence at a time, while utf8_encode_terminated checks its code point here
// before handing it to utf8_append, which does no checking itself.
bool valid_code_point(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes the code point starting at text[i]; answers its length, 0 when malformed.
size_t decode_at(std::string_view text, size_t i, uint32_t& code_point) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    size_t length = 0;
    uint32_t c = 0;
    uint32_t minimum = 0;
    if (b0 < 0x80) {
        code_point = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (c < minimum || !valid_code_point(c))
        return 0;
    code_point = c;
    return length;
}

} // namespace

// The buffer must hold five bytes: up to four for the code point, then the NUL.
bool utf8_encode_terminated(uint32_t code_point, char* out) {
    if (!valid_code_point(code_point)) {
        out[0] = 0;
        return false;
    }
    std::string bytes;
    utf8_append(bytes, code_point);
    bytes.copy(out, bytes.size());
    out[bytes.size()] = 0;
    return true;
}

bool utf8_single_code_point(std::string_view text, uint32_t& code_point) {
    if (text.empty())
        return false;
    // Malformed text gives length 0, which cannot equal the size here. For "ab" the result is
    // false, yet code_point has been set to 'a'.
    return decode_at(text, 0, code_point) == text.size();
}

void utf8_append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string utf8_to_code_points(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t length = decode_at(text, i, c);
        if (length == 0) {
            // Moving on by one byte keeps valid text behind a broken lead: E2 41 still yields 'A'.
            ++i;
            continue;
        }
        out += static_cast<char32_t>(c);
        i += length;
    }
    return out;
}
