// Searches, comparisons and trims over ranges of code points.
#pragma once

#include "core/text/unicode.h"

// Null when absent.
const char32_t* u32_find(u32_range range, uint32_t code_point);
// The range's begin for an empty needle; null when absent or when the needle is longer.
const char32_t* u32_find_sequence(u32_range range, u32_range needle);
bool u32_starts_with(u32_range range, u32_range prefix);
bool u32_ends_with(u32_range range, u32_range suffix);
bool u32_range_equal(u32_range a, u32_range b);
// True when a orders before b: unsigned elements, the first difference deciding, a proper prefix first.
bool u32_compare(u32_range a, u32_range b);

// set is a NUL-terminated list of ASCII bytes; only code points below 128 are trimmed, and code
// point 0 always counts as in the set.
u32_range u32_trim_left(u32_range range, const char* set);
u32_range u32_trim_right(u32_range range, const char* set);
u32_range u32_trim(u32_range range, const char* set);
