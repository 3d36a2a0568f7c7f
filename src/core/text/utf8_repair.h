// Texts that claim to be UTF-8 but may not be: a check, and a copy with each malformed byte
// shown as U+FFFD, so that a bad byte costs one character instead of the whole text.
#pragma once

#include "core/text/substring.h"

#include <string>

// True when every byte belongs to a well-formed sequence (no overlong forms, surrogates or
// values above U+10FFFF, and no sequence cut off at the end).
bool is_valid_utf8(substring text);

// Appends text to out with every byte that does not start a well-formed sequence, and every
// sequence cut off by a byte that cannot continue it, written as U+FFFD.
void append_utf8_repaired(substring text, std::string& out);
