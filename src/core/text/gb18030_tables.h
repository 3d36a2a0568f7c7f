// Layout of the generated GB18030 mapping tables; only the GB18030 converter includes this.
#pragma once

#include <cstddef>
#include <cstdint>

struct gb18030_pair {
    uint16_t key;
    uint16_t value;
};

// count consecutive keys from first_key map to consecutive values from first_value.
struct gb18030_run {
    uint16_t first_key;
    uint16_t first_value;
    uint16_t count;
};

template <class T>
struct gb18030_span {
    const T* begin;
    const T* end;
};

// Both lists are sorted by key.
struct gb18030_index_table {
    gb18030_span<gb18030_pair> pairs;
    gb18030_span<gb18030_run> runs;
};

// Linear index to code point: two-byte codes with a second byte below 0x80 (indices 0-7937), the
// other two-byte codes (7938-23939), four-byte codes of the BMP (23940-63359).
extern const gb18030_index_table gb18030_two_byte_low;
extern const gb18030_index_table gb18030_two_byte_high;
extern const gb18030_index_table gb18030_four_byte;
// BMP code point to linear index.
extern const gb18030_index_table gb18030_code_point;
