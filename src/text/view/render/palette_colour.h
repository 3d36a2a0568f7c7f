// The colour a foreground palette gives a word: the same for the screen and for HTML copies.
#pragma once

#include "core/base/color.h"
#include "core/text/unicode.h"
#include "text/syntax/schemes/scope_style.h"

// The entry at the low 8 bits of the substring hash of the word's UTF-8 text without its
// trailing spaces, so that a token keeps its colour whatever blanks the lexer gave it.
rgba8 palette_colour(const foreground_palette& palette, u32_range word);
