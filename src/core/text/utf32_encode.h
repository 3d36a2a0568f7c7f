// Encoding code points back into the bytes of a file in any of the 40 encodings.
#pragma once

#include "core/text/character_encoding.h"

#include <cstddef>
#include <cstdint>

// The value of a digit of the hexadecimal view: 0-9 and a-f only, -1 for anything else.
int32_t hex_view_digit(uint32_t code_point);

// Packs the digits of the hexadecimal view into bytes, two digits (high nibble first) to a byte;
// every other code point is passed over, so pairs may straddle the separators.
struct hex_view_packer {
    int32_t pending = -1;

    // True with a byte out when c completed a pair.
    bool push(uint32_t c, uint8_t& byte) {
        const int32_t digit = hex_view_digit(c);
        if (digit < 0) {
            return false;
        }
        if (pending < 0) {
            pending = digit;
            return false;
        }
        byte = static_cast<uint8_t>(pending << 4 | digit);
        pending = -1;
        return true;
    }
    // A last unpaired digit gives a byte of its own value.
    bool flush(uint8_t& byte) {
        if (pending < 0) {
            return false;
        }
        byte = static_cast<uint8_t>(pending);
        pending = -1;
        return true;
    }
};

// Bytes the byte-order mark of encoding takes (0 for encodings without one); the mark is written
// into out, which has room for 3 bytes.
size_t write_byte_order_mark(character_encoding encoding, uint8_t* out);

// Encodes code points from begin towards end into out until the source is used up or out has no
// room for the next unit, advancing begin past what was consumed; returns the bytes written.
// Nothing is written for 0 ("Undefined") or an id outside the encodings. A code point the encoding
// cannot hold (a code page lacking it, a non-digit in the hexadecimal view, a surrogate in
// GB18030) writes byte 0 (nothing in the hexadecimal view) and is counted in unrepresentable.
// Surrogates in the UTF-16 and UTF-8 forms are written as they are.
size_t encode_utf32_text(character_encoding encoding, const char32_t*& begin, const char32_t* end,
                         uint8_t* out, size_t capacity, uint64_t& unrepresentable);
