// Searching compiled patterns for test expectations: results as compact text, and the UTF-32 run
// of the same program for comparison.
#pragma once

#include "core/text/substring.h"

#include <string>
#include <string_view>

struct fast_regex;

// "start-end" in bytes, then "|start-end" or "|-" per group; "none" without a match, and
// "error: " and the reason when the search gave up. When
// context is given, text lies inside it.
std::string search_text(const fast_regex& regex, std::string_view text, std::string_view context = {});

// The same search run over the text's code points; offsets still counted in bytes of the UTF-8
// text, so the two forms compare equal when the runs agree.
std::string search_text_utf32(const fast_regex& regex, std::string_view text, std::string_view context = {});
