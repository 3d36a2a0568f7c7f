// The named sets of patterns: class escapes, POSIX brackets and \p{...} category names.
#pragma once

#include "core/text/substring.h"
#include "text/regex/sets/char_set.h"

// Token kinds 35 to 42 of the pattern lexer, in order: \w \W \s \S \d \D \h \H.
enum class class_escape : uint32_t { word, not_word, space, not_space, digit, not_digit, hex, not_hex };

char_set escape_class_set(class_escape escape);
// [:name:] inside a bracket expression; adds into target. False when the name is unknown.
bool lookup_posix_class(substring name, bool case_insensitive, char_set& target);
// The name inside \p{...}; adds into target. False when the name is unknown.
bool lookup_category_name(substring name, bool case_insensitive, char_set& target);
