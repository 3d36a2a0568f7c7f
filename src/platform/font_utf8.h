// Strict UTF-8 decoding for the fonts' shaping entry points.
#pragma once

#include <cstddef>
#include <vector>

enum class utf8_status { ok, malformed, truncated };

// Appends the code points of `text` to `out` up to the first fault. `malformed` stops at a byte
// sequence that is not UTF-8 (overlong forms, surrogates and values above U+10FFFF included);
// `truncated` means the text ends inside a sequence that was valid so far.
utf8_status decode_utf8(const char* text, std::size_t length, std::vector<char32_t>& out);
