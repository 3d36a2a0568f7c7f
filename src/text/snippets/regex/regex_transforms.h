// The text operations that go with the code-point regex: literal escaping, /regex/format/options
// transformation lists, option letters as flags, and conditional formats in Boost's syntax.
#pragma once

#include "core/text/unicode.h"
#include "text/snippets/regex/utf32_regex.h"

#include <cstdint>
#include <string>
#include <vector>

// One compiled transformation: the matches of regex are replaced by format under flags.
struct snippet_transform {
    utf32_regex regex;
    std::u32string format;
    int32_t flags = 0;
};

// A backslash before every character of ".[]{}+*?|^$()-,=:!\" and before NUL.
std::u32string regex_escape(u32_range text);
// Case-insensitive when the options hold 'i'. Throws the regex library's error for a bad pattern.
utf32_regex compile_transform_regex(u32_range regex, u32_range options);
// Full format syntax always; every match with 'g', else the first; '^' and '$' at lines with 'm'.
int32_t transform_replace_flags(u32_range options);
// Drops the colon after a group number ("(?1:" becomes "(?1"), the conditional form Boost reads.
// Logs "regex error: " and returns the format unchanged when that cannot be done.
std::u32string convert_format_conditionals(u32_range format);
// Reads "/regex/format/options" records separated by line feeds or ';', with '#' comments. A
// record left open at the end is logged and dropped; a bad regex throws.
void parse_regex_transforms(u32_range text, std::vector<snippet_transform>& out);
