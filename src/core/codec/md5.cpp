// MD5 as RFC 1321 lays it out: four state words, a 64-bit bit count, a 64-byte block buffer.
#include "core/codec/md5.h"

#include "core/codec/hex.h"

#include <cstring>

namespace {

// The block holds only the bytes not yet hashed. Their number has no field of its own: it is the
// bit count divided by 8, modulo 64.
struct md5_state {
    std::uint32_t words[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint32_t bit_count[2] = {0, 0}; // low word first
    std::uint8_t block[64] = {};
};

constexpr std::uint32_t sine_table[64] = {
    // clang-format off
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
    // clang-format on
};

// One row for each round of 16 steps; the column is the step modulo 4.
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t rotate_left(std::uint32_t x, int n) {
    // Needs n from 1 to 31, because a shift by 32 is undefined; the table above stays within 4 to
    // 23.
    return x << n | x >> (32 - n);
}

void md5_transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t m[16];
    // Words are read low byte first whatever the host's byte order: 01 02 03 04 gives 0x04030201.
    // The casts keep the shift by 24 out of signed arithmetic.
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Each round visits all 16 words in another order; here step 16 reads word 1 and step
            // 17 word 6.
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        // Must be computed before the registers move, as it uses the old a. The sums wrap modulo
        // 2^32, as MD5 requires.
        const std::uint32_t rotated = rotate_left(a + f + sine_table[i] + m[g], shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_update(md5_state& s, const std::uint8_t* data, std::size_t length) {
    // Read before the count grows, because it tells where the buffered bytes end.
    std::size_t used = (s.bit_count[0] >> 3) & 63;
    const std::uint32_t added_bits = static_cast<std::uint32_t>(length << 3);
    s.bit_count[0] += added_bits;
    // An unsigned sum smaller than what was added has wrapped, so one is carried into the high
    // word.
    if (s.bit_count[0] < added_bits)
        ++s.bit_count[1];
    // The bits that length << 3 loses from the low word: 0x20000000 bytes add 0 there and 1 here.
    s.bit_count[1] += static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) >> 29);

    std::size_t i = 0;
    // The buffered block is completed first, then whole blocks are hashed straight from the input.
    // With 60 bytes buffered and 70 new ones, 4 fill the block, 64 are hashed directly and 2 stay
    // for the next call.
    if (used + length >= 64) {
        i = 64 - used;
        std::memcpy(s.block + used, data, i);
        md5_transform(s.words, s.block);
        for (; i + 64 <= length; i += 64)
            md5_transform(s.words, data + i);
        used = 0;
    }
    std::memcpy(s.block + used, data + i, length - i);
}

void md5_final(md5_state& s, std::uint8_t out[16]) {
    // Saved before padding, since md5_update also counts the padding and the digest needs the
    // message's own length.
    std::uint8_t count[8];
    for (int i = 0; i < 8; ++i)
        count[i] = static_cast<std::uint8_t>(s.bit_count[i / 4] >> (8 * (i % 4)));
    const std::size_t used = (s.bit_count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, so that the 8 count bytes complete a block and md5_update hashes
    // it. At least the 0x80 byte is added: 55 buffered bytes take 1, while 56 take 64 and spill
    // into another block.
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    static const std::uint8_t padding[64] = {0x80};
    md5_update(s, padding, pad);
    md5_update(s, count, 8);
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<std::uint8_t>(s.words[i / 4] >> (8 * (i % 4)));
}

} // namespace

void md5_digest(const void* data, std::int32_t length, std::uint8_t out[16]) {
    md5_state state;
    // A negative length would become a huge size_t. When skipped, data is not read and md5_final
    // yields the digest of the empty message.
    if (length > 0)
        md5_update(state, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    md5_final(state, out);
}

void md5_hex(const void* data, std::int32_t length, char out[33]) {
    std::uint8_t digest[16];
    md5_digest(data, length, digest);
    hex_encode(digest, 16, out);
}
