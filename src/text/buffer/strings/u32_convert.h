// Crossing between the text engine's code points and the UTF-8 the rest of the program speaks.
// Malformed input gives what the core converters give: an empty result.
#pragma once

#include "core/text/substring.h"
#include "core/text/unicode.h"

#include <string>

class inline_buffer;
class log_stream;
class value;

std::u32string utf32_from_utf8_range(substring text);
std::u32string utf32_from_string(const std::string& text);
std::u32string utf32_from_cstring(const char* text);
std::string utf8_from_utf32_range(u32_range code_points);
std::string utf8_from_u32string(const std::u32string& text);
// Into the caller's buffer; valid while the buffer lives unchanged.
substring utf8_from_utf32_buffer(u32_range code_points, inline_buffer& buffer);
u32_range utf32_from_utf8_buffer(substring text, inline_buffer& buffer);

value u32_to_value(const std::u32string& text);
// False (out untouched) unless v holds a string.
bool value_to_u32string(const value& v, std::u32string& out);
log_stream& u32_to_log(log_stream& stream, const std::u32string& text);
