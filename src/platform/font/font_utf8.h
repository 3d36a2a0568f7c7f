// UTF-8 decoding for the fonts' shaping entry points.
#pragma once

#include "core/text/unicode.h"

#include <cstddef>
#include <vector>

// Appends the code points of `text` to `out` up to the first fault, with the program's shared
// strict decoder: `illegal` stops at a byte sequence that is not UTF-8 (overlong forms, surrogates
// and values above U+10FFFF included); `incomplete` means the text ends inside a sequence.
conversion_status decode_utf8(const char* text, std::size_t length, std::vector<char32_t>& out);
