// Turning typed or stored texts into the code points the matcher compares.
#pragma once

#include "core/text/substring.h"
#include "core/text/unicode.h"

#include <cstddef>
#include <string>

// Appends the code points of a UTF-8 text to out. Each malformed sequence becomes one U+FFFD, so a
// file name in another encoding still has something to match; an unfinished sequence at the end
// is dropped when the text was cut there, else it is a U+FFFD too.
void decode_match_text(substring text, bool cut, std::u32string& out);

// White space becomes a space and the backslash "/"; with fold_case, the lower-case mapping.
// out has room for the text; returns the number written.
size_t normalize_match_text(u32_range text, char32_t* out, bool fold_case);

// The part after the last "/" or backslash; a separator ending the text is left out.
substring last_path_component(substring text);

size_t count_char(substring text, char value);
size_t count_char(u32_range text, char32_t value);
