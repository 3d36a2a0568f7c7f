// The pieces of the JSON writers that other writers reuse: strings, doubles and line starts.
#pragma once

#include <cstdint>
#include <string_view>

class inline_buffer;
struct substring;

// A double-quoted literal: \b \t \n \f \r \" and \\ for those bytes, \u00XX for the other bytes
// below 32, every other byte (UTF-8 included) unchanged.
void write_json_string(std::string_view text, inline_buffer& out);
// General notation with 12 significant digits, ".0" added when the text would read as an integer.
// Infinities are written as numbers too large for a double (they read back as infinities), NaN
// as null: the format has no literal for either.
void write_json_double(double d, inline_buffer& out);
// As write_json_double, with the fewest digits that read back as the same double.
void write_json_double_shortest(double d, inline_buffer& out);
// The line-break text, then `tabs` tab characters.
void write_json_line_start(inline_buffer& out, int tabs, substring line_break);
