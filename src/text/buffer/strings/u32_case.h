// Lower case and arena copies of code-point text.
#pragma once

#include "core/text/unicode.h"

#include <string>

class memory_arena;

std::u32string u32_to_lower(u32_range text);
// True when lower-casing changes the code point.
bool has_lower_mapping(char32_t code_point);
// A 4-byte aligned copy owned by the arena.
u32_range u32_copy_to_arena(u32_range text, memory_arena& arena);
