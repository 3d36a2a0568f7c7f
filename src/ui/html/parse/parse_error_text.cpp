// Bounded, escaped excerpts of the input for parse error lines.
#include "ui/html/parse/parse_error_text.h"

#include <cstdint>

namespace zarirevu {

namespace {

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when the bytes do not form one.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end, std::uint32_t& code_point) {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t n = 0;
    // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (std::size_t(end - p) < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code_point = code_point << 6 | (p[i] & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return n;
}

void append_escaped_byte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

} // namespace

std::string parse_error_excerpt(substring input) {
    const auto* p = reinterpret_cast<const unsigned char*>(input.begin);
    const auto* end = reinterpret_cast<const unsigned char*>(input.end);
    const auto* limit =
        std::size_t(end - p) > parse_error_excerpt_bytes ? p + parse_error_excerpt_bytes : end;
    std::string out;
    while (p < limit) {
        std::uint32_t code_point = 0;
        // Decoding looks as far as end, not limit, so a valid character lying across the limit is
        // recognised and left out instead of being escaped as broken bytes.
        const std::size_t n = sequence_length(p, end, code_point);
        if (n == 0) {
            // Only one byte is consumed, so decoding can pick up again at the very next one.
            append_escaped_byte(out, *p++);
            continue;
        }
        // A character that does not fit whole is left out rather than split.
        if (p + n > limit)
            break;
        if (code_point == '\n') {
            out += "\\n";
        } else if (code_point == '\t') {
            out += "\\t";
        } else if (code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) {
            // Controls from 0x80 to 0x9F take two bytes in UTF-8, so U+0085 appears as \xC2\x85.
            for (std::size_t i = 0; i < n; ++i)
                append_escaped_byte(out, p[i]);
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
        }
        p += n;
    }
    // True when the limit was reached early or a straddling character ended the loop; the bytes
    // are the UTF-8 form of the ellipsis.
    if (p != end)
        out += "\xE2\x80\xA6";
    return out;
}

} // namespace zarirevu
