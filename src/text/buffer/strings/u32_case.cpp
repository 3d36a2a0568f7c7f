/*
 * Lower-cases text one code point at a time through a single-character mapping, so the result
 * keeps the input's length and an offset into one fits the other.
 */
#include "text/buffer/strings/u32_case.h"

#include "core/memory/memory_arena.h"
#include "core/text/unicode_properties.h"

std::u32string u32_to_lower(u32_range text) {
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t* p = text.begin; p != text.end; ++p)
        out.push_back(static_cast<char32_t>(to_lower_codepoint(*p)));
    return out;
}

bool has_lower_mapping(char32_t code_point) {
    return to_lower_codepoint(code_point) != code_point;
}

u32_range u32_copy_to_arena(u32_range text, memory_arena& arena) {
    auto [begin, end] = arena.copy_u32(text.begin, text.end);
    return u32_range(begin, end);
}
