// Grapheme-cluster stepping for cursor movement, text layout and truncation.
#pragma once

#include "core/text/substring.h"
#include "core/text/unicode.h"

#include <cstdint>
#include <string>

// Decodes one code point at cursor and moves the cursor past it (returns 0). On malformed input
// returns 12 with the cursor at the offending byte, or at end when the text stops inside a sequence.
uint32_t utf8_next_codepoint(uint32_t& state, const char*& cursor, const char* end, uint32_t& code_point);

// A cluster is a code point, a second regional indicator when the first was one, then any run of
// extenders and of joiner-plus-code-point pairs. Returns the position after the cluster at
// position (position itself when its first byte is malformed).
const char* next_grapheme_boundary(const char* position, const char* end);
const char32_t* next_grapheme_boundary_u32(const char32_t* position, const char32_t* end);
// Marks (general categories Mn, Mc, Me) and the emoji modifiers U+1F3FB-U+1F3FF.
bool is_grapheme_extend(uint32_t code_point);
size_t grapheme_count(substring text);
// Up to count clusters after the first skip ones; a null view when nothing is left after skip.
substring grapheme_substring(substring text, size_t skip, size_t count);
// text begins with U+0E33 THAI CHARACTER SARA AM or U+0EB3 LAO VOWEL SIGN AM; returns it with that
// vowel replaced by SARA AA (U+0E32) or LAO AA (U+0EB2).
std::string replace_leading_am_vowel(substring text);
