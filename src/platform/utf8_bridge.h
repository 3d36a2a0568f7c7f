// UTF-8 helpers the platform layer needs until the core library's Unicode functions are available.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes the UTF-8 bytes of a code point and a NUL; false (an empty string) for a surrogate or a
// value above U+10FFFF.
bool utf8_encode_terminated(uint32_t code_point, char* out);

// True when text is exactly one well-formed UTF-8 code point (no overlong form, no surrogate).
bool utf8_single_code_point(std::string_view text, uint32_t& code_point);

// Appends the UTF-8 bytes of a valid code point.
void utf8_append(std::string& out, uint32_t code_point);

// Decodes well-formed UTF-8 into code points; malformed sequences are skipped byte by byte.
std::u32string utf8_to_code_points(std::string_view text);
