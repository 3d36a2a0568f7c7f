/*
 * Prepares UTF-8 text for matching by code point and cuts paths down to their last part. Decoding
 * appends to a caller's string, while normalising maps code points one for one into a caller's
 * buffer, so a position in the normalised text is the same position in its source. Nothing is kept
 * between calls.
 */
#include "ui/controls/match/match_text.h"

#include "core/text/unicode_properties.h"
#include "core/text/utf8_decode.h"

#include <algorithm>

void decode_match_text(substring text, bool cut, std::u32string& out) {
    constexpr char32_t replacement = 0xFFFD;
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.begin);
    const size_t n = text.size();
    size_t start = 0;
    // k passes a byte only once it is used up: in E2 41 the 41 breaks the sequence, yields one
    // U+FFFD and is then decoded again as "A". A byte rejected with no sequence open has to be
    // skipped, or the loop would not end.
    for (size_t k = 0; k < n;) {
        utf8_decode_step(state, code_point, bytes[k]);
        if (state == utf8_accept) {
            out.push_back(code_point);
            start = ++k;
        } else if (state == utf8_reject) {
            out.push_back(replacement);
            state = utf8_accept;
            // A byte that broke a sequence may begin the next one.
            if (k == start)
                ++k;
            start = k;
        } else {
            ++k;
        }
    }
    if (state != utf8_accept && !cut)
        out.push_back(replacement);
}

size_t normalize_match_text(u32_range text, char32_t* out, bool fold_case) {
    char32_t* o = out;
    for (const char32_t* p = text.begin; p != text.end; ++p) {
        char32_t c = *p;
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        else if (c == '\\')
            c = '/';
        else if (fold_case)
            c = to_lower_codepoint(c);
        *o++ = c;
    }
    return static_cast<size_t>(o - out);
}

substring last_path_component(substring text) {
    const char* end = text.end;
    // Just one trailing separator is dropped: "a/b/" gives "b", but "a//" gives an empty part.
    if (end != text.begin && (end[-1] == '/' || end[-1] == '\\'))
        --end;
    const char* p = end;
    while (p != text.begin && p[-1] != '/' && p[-1] != '\\')
        --p;
    return substring(p, end);
}

size_t count_char(substring text, char value) {
    return text.count(value);
}

size_t count_char(u32_range text, char32_t value) {
    return static_cast<size_t>(std::count(text.begin, text.end, value));
}
