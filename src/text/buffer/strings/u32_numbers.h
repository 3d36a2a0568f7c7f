// Decimal numbers as code points.
#pragma once

#include "core/text/unicode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the digits (a leading '-' when negative) and a terminating 0, never more than capacity
// slots: a short capacity keeps the leading characters and still ends with the 0; capacity 0
// writes nothing. Returns the number of characters written before the 0.
size_t format_int_utf32(int32_t number, char32_t* out, size_t capacity);
std::u32string u32_from_int(int32_t number);
// A signed decimal at the start of the text (after blanks), 0 when there is none; values beyond
// the int32 range are clamped.
int32_t utf32_to_int(u32_range text);
