/*
 * Finds, replaces and splits code-point text, both NUL-terminated and given as ranges. The
 * functions that return ranges or pointers hand back parts of the caller's text, not copies, so
 * that text has to outlive them.
 */
#include "text/buffer/strings/u32_search.h"

#include "core/text/u32_text.h"

size_t utf32_length(const char32_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

const char32_t* utf32_strchr(const char32_t* text, char32_t code_point) {
    for (;; ++text) {
        if (*text == code_point)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

void u32_assign_cstring(std::u32string& out, const char32_t* text) {
    out.assign(text, utf32_length(text));
}

void u32_replace_all(std::u32string& text, u32_range needle, u32_range replacement) {
    if (needle.empty())
        return;
    std::u32string_view what(needle.begin, needle.size());
    std::u32string_view with(replacement.begin, replacement.size());
    // The search resumes after the inserted text, so replacing "a" by "aa" ends. needle and
    // replacement must not point into text, which changes under them.
    for (size_t at = text.find(what); at != std::u32string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::vector<u32_range> u32_split(u32_range text, const char32_t* separators) {
    std::vector<u32_range> pieces;
    const char32_t* start = text.begin;
    for (const char32_t* p = text.begin; p != text.end; ++p) {
        // utf32_strchr finds the terminator when asked for 0, so without the first test a 0 in the
        // text would split it.
        if (*p != 0 && utf32_strchr(separators, *p)) {
            pieces.emplace_back(start, p);
            start = p + 1;
        }
    }
    pieces.emplace_back(start, text.end);
    return pieces;
}

u32_range first_line_range(u32_range text) {
    const char32_t* lf = u32_find(text, U'\n');
    return lf ? u32_range(text.begin, lf + 1) : text;
}

u32_range trim_leading_line_breaks(u32_range text) {
    const char32_t* p = text.begin;
    while (p != text.end && (*p == U'\r' || *p == U'\n'))
        ++p;
    return u32_range(p, text.end);
}
