// Lower-case hexadecimal encoding and decoding.
#include "core/codec/hex.h"

#include "core/codec/hex_digit.h"

// Maps byte i to the characters 2i and 2i + 1 and back, so 0x3f becomes "3f"; decoding checks each
// pair before storing its byte.
void hex_encode(const void* bytes, std::size_t n, char* out) {
    static const char digits[] = "0123456789abcdef";
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 15];
    }
    out[2 * n] = 0;
}

bool hex_decode(const char* text, std::size_t n, std::uint8_t* out) {
    if (n % 2 != 0)
        return false;
    for (std::size_t i = 0; i < n; i += 2) {
        const int high = hex_digit_value(static_cast<unsigned char>(text[i]));
        const int low = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        // Tested before the shift, since a -1 merged into the byte would pass for data.
        if (high < 0 || low < 0)
            return false;
        out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}
