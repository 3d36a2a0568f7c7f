// The GB18030 (2005) converter: one-, two- and four-byte codes to code points and back.
#pragma once

#include "core/text/unicode.h"

#include <cstddef>
#include <cstdint>

// States 0 (start), 1, 2, 3 (after the first, second, third byte of a code). Returns 0 when a
// code point is in value, 4 for an invalid byte, else the next state.
uint32_t gb18030_decode_step(uint32_t state, uint32_t& value, uint8_t byte);
// The linear index of a code point's code, -1 when it has none (ASCII included).
int32_t gb18030_index_of(uint32_t code_point);
// 0 when the index has no code point.
uint32_t gb18030_code_point_of(uint32_t index);
// Writes 1, 2 or 4 bytes; 0 with unencodable set when the code point has no code.
size_t gb18030_encode(uint32_t code_point, char* out, bool& unencodable);

conversion_status convert_gb18030_to_utf32(const char*& in, const char* in_end, char32_t*& out,
                                           char32_t* out_end);
conversion_status convert_utf32_to_gb18030(const char32_t*& in, const char32_t* in_end, char*& out,
                                           char* out_end);
