// Conversion of one character through a single-byte code page table.
#include "core/text/code_page.h"

#include <algorithm>

// Turns a byte into its code point by direct indexing, and a code point back into its byte by
// binary search in the sorted encode entries.
uint32_t code_page_decode_byte(const code_page_table& table, uint8_t byte) {
    if (!table.upper_half) {
        return table.decode[byte];
    }
    return byte < 0x80 ? byte : table.decode[byte - 0x80];
}

uint8_t code_page_encode_char(const code_page_table& table, uint32_t code_point) {
    if (table.upper_half && code_point < 0x80) {
        return static_cast<uint8_t>(code_point);
    }
    if (code_point > 0xFFFF) {
        return 0;
    }
    // With a zero low byte the key sorts at or before any entry of its code point: U+00E9 searches
    // from 0xE900.
    const uint32_t key = code_point << 8;
    const uint32_t* end = table.encode + table.entries;
    const uint32_t* found = std::lower_bound(table.encode, end, key);
    if (found == end || (*found >> 8) != code_point) {
        return 0;
    }
    return static_cast<uint8_t>(*found & 0xFF);
}
