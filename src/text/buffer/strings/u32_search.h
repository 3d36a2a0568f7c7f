// Searching, replacing and splitting code-point text, with the NUL-terminated forms the text
// engine's tables use.
#pragma once

#include "core/text/substring.h"
#include "core/text/unicode.h"

#include <cstddef>
#include <string>
#include <vector>

// Code points before the terminating 0.
size_t utf32_length(const char32_t* text);
// The first occurrence, null when absent; searching for 0 finds the terminator.
const char32_t* utf32_strchr(const char32_t* text, char32_t code_point);
void u32_assign_cstring(std::u32string& out, const char32_t* text);
// Every occurrence, scanning on after each inserted replacement; an empty needle changes nothing.
void u32_replace_all(std::u32string& text, u32_range needle, u32_range replacement);
// Pieces between separators, empty ones kept: n separators give n + 1 ranges into text.
std::vector<u32_range> u32_split(u32_range text, const char32_t* separators);
// The maximal runs of bytes outside separators, appended; range is consumed.
inline void split_on_any(substring& range, const char* separators, std::vector<substring>& out) {
    split_any(range, substring(separators), out);
    range.begin = range.end;
}
// Up to and including the first line feed, or all of text.
u32_range first_line_range(u32_range text);
// text after its leading CR and LF code points.
u32_range trim_leading_line_breaks(u32_range text);
