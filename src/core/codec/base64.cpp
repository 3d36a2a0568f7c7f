// Base64 encoding and decoding without padding.
#include "core/codec/base64.h"

namespace {

// Turns bytes into base64 text and back, both directions working from the same 64 characters.
// Encoding indexes the alphabet directly; decoding uses its inverse, filled once at start-up.
// Neither function allocates or checks room: the caller sizes the buffer with the matching size
// function, plus one char for the NUL when encoding.
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct decode_table {
    std::uint8_t values[256];
    decode_table() {
        // 255 marks a character outside the alphabet; real values stop at 63.
        for (std::uint8_t& v : values)
            v = 255;
        for (int i = 0; i < 64; ++i)
            values[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
};

const decode_table table;

} // namespace

std::size_t base64_encoded_size(std::size_t n) {
    const std::size_t rest = n % 3;
    return 4 * (n / 3) + (rest == 1 ? 2 : rest == 2 ? 3 : 0);
}

std::size_t base64_decoded_size(std::size_t n) {
    const std::size_t rest = n % 4;
    return 3 * (n / 4) + (rest == 2 ? 1 : rest == 3 ? 2 : 0);
}

void base64_encode(const void* data, std::size_t n, char* out) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t group = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    // One byte left over becomes 2 characters and two become 3, the last filled up with zero bits:
    // the byte 0xFF gives /w.
    if (n - i == 1) {
        *out++ = alphabet[in[i] >> 2];
        *out++ = alphabet[(in[i] & 3) << 4];
    } else if (n - i == 2) {
        *out++ = alphabet[in[i] >> 2];
        *out++ = alphabet[(in[i] & 3) << 4 | in[i + 1] >> 4];
        *out++ = alphabet[(in[i + 1] & 15) << 2];
    }
    *out = 0;
}

bool base64_decode(const char* text, std::size_t n, std::uint8_t* out) {
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t v = table.values[static_cast<std::uint8_t>(text[i])];
        if (v == 255)
            return false;
        // A single character left over at the end holds no whole byte and is ignored.
        if (i + 1 == n && n % 4 == 1)
            break;
        bits = bits << 6 | v;
        bit_count += 6;
        // Three characters bring 18 bits: a byte leaves at 12 and again at 10, and the 2 bits left
        // are dropped.
        if (bit_count >= 8) {
            bit_count -= 8;
            *out++ = static_cast<std::uint8_t>(bits >> bit_count);
            bits &= (1u << bit_count) - 1;
        }
    }
    return true;
}
