// One step of the table-driven UTF-8 decoder that every decoding loop of the program shares.
#pragma once

#include <cstdint>

// A code point is complete in the accumulator.
inline constexpr uint32_t utf8_accept = 0;
// Malformed input: overlong forms, encoded surrogates and values above U+10FFFF never decode.
// The state stays here until the caller resets it to utf8_accept.
inline constexpr uint32_t utf8_reject = 12;

// 256 byte classes followed by the transition table (states are multiples of 12).
extern const uint8_t utf8_decode_table[364];

// Any state other than accept and reject means "inside a sequence".
inline uint32_t utf8_decode_step(uint32_t& state, uint32_t& code_point, uint8_t byte) {
    const uint32_t byte_class = utf8_decode_table[byte];
    code_point = state != utf8_accept ? (byte & 0x3Fu) | (code_point << 6) : (0xFFu >> byte_class) & byte;
    state = utf8_decode_table[256 + state + byte_class];
    return state;
}
