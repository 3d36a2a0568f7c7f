// Single-byte code pages: the tables of the 31 code pages and the conversion of one character.
#pragma once

#include <cstddef>
#include <cstdint>

struct code_page_table {
    // The code point of each byte: bytes 0x80-0xFF when upper_half is set, else all 256 bytes.
    const uint16_t* decode;
    // (code point << 8 | byte) for every decode entry, sorted ascending.
    const uint32_t* encode;
    uint16_t entries;
    // Bytes below 0x80 are their own code points.
    bool upper_half;
};

// In the order of the character_encoding values 1-31.
inline constexpr size_t code_page_count = 31;
extern const code_page_table code_page_tables[code_page_count];

// Bytes the code page leaves undefined decode to U+0000.
uint32_t code_page_decode_byte(const code_page_table& table, uint8_t byte);
// 0 when the code page has no byte for the code point.
uint8_t code_page_encode_char(const code_page_table& table, uint32_t code_point);
