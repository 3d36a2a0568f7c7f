// SHA-1: the portable rounds and, on x86 processors with the SHA extensions, the same rounds
// four at a time through sha1rnds4, with the message schedule from sha1msg1 and sha1msg2.
#include "ostrel/objects/sha1.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Hashes a byte stream to a 20-byte digest. update gathers bytes in block_ and passes whole
// 64-byte blocks to compress, which tries the instruction path and takes the portable one when
// that returns false. Both paths read and leave the state as the same five words, so neither needs
// to know which handled earlier blocks. finish pads what is still buffered, compresses it and
// writes the state out. Data must all go in before finish, which overwrites block_ and state_.
#define OSTREL_SHA1_INSTRUCTIONS 1
#endif

namespace ostrel {

namespace {

constexpr uint32_t initial_state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// bits must lie in 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The callers pass 1, 5 and 30.
uint32_t rotate_left(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

uint32_t load_be32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

#ifdef OSTREL_SHA1_INSTRUCTIONS

// Rounds 4j to 4j+3 use function `f` (0 to 3, one for each twenty rounds).
template <int f>
__attribute__((target("sha,sse4.1"))) inline void four_rounds(__m128i& abcd, __m128i& previous_abcd,
                                                              __m128i message) {
    // After four rounds the old a, rotated left by 30, has become e. sha1nexte takes it from the
    // highest lane of previous_abcd and adds it to the group's first word.
    const __m128i e = _mm_sha1nexte_epu32(previous_abcd, message);
    // Saved before the rounds replace abcd, because the next group derives its e from this value.
    previous_abcd = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, f);
}

// Words 4j to 4j+3 of the schedule, j from 4, in the ring of the last four groups:
// msg2(msg1(w[j-4], w[j-3]) ^ w[j-2], w[j-1]).
__attribute__((target("sha,sse4.1"))) inline __m128i next_words(__m128i w[4], int j) {
    const __m128i made = _mm_sha1msg2_epu32(
        _mm_xor_si128(_mm_sha1msg1_epu32(w[j & 3], w[(j + 1) & 3]), w[(j + 2) & 3]), w[(j + 3) & 3]);
    // Overwrites group j-4, the oldest and no longer needed. For j = 4 that is w[0], with w[3] as
    // the newest, so j must rise by one from call to call.
    w[j & 3] = made;
    return made;
}

__attribute__((target("sha,sse4.1"))) void compress_sha(uint32_t state[5], const uint8_t* blocks,
                                                        size_t count) {
    // Each 16-byte load becomes four big-endian words with the first in the highest lane, the
    // order the instructions take.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // state[0] loads into the lowest lane, but the instructions want a in the highest; 0x1B
    // reverses the four lanes.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // e sits alone in the highest lane. The zeros below it let the first group add e to word 0
    // without changing words 1 to 3.
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i saved_abcd = abcd;
        const __m128i saved_e = e0;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), reverse);
        // The first group adds e directly; each later one adds the e that sha1nexte derives from
        // the state four rounds back.
        __m128i previous_abcd = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
        four_rounds<0>(abcd, previous_abcd, w[1]);
        four_rounds<0>(abcd, previous_abcd, w[2]);
        four_rounds<0>(abcd, previous_abcd, w[3]);
        // Groups 0 to 3 used the block's own sixteen words; group 4 is the first from the schedule
        // and still belongs to function 0, which covers five groups, or twenty rounds.
        four_rounds<0>(abcd, previous_abcd, next_words(w, 4));
        for (int j = 5; j < 10; ++j)
            four_rounds<1>(abcd, previous_abcd, next_words(w, j));
        for (int j = 10; j < 15; ++j)
            four_rounds<2>(abcd, previous_abcd, next_words(w, j));
        for (int j = 15; j < 20; ++j)
            four_rounds<3>(abcd, previous_abcd, next_words(w, j));
        // previous_abcd is the state before the last four rounds, so its a gives the final e, to
        // which saved_e is added. The lower lanes come from saved_e and stay zero, as the next
        // block's first group needs.
        e0 = _mm_sha1nexte_epu32(previous_abcd, saved_e);
        abcd = _mm_add_epi32(abcd, saved_abcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

bool has_sha_instructions() {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool present = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    return present;
}

#endif

void compress(uint32_t state[5], const uint8_t* blocks, size_t count) {
    if (!sha1_detail::compress_with_instructions(state, blocks, count))
        sha1_detail::compress_portable(state, blocks, count);
}

} // namespace

namespace sha1_detail {

void compress_portable(uint32_t state[5], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = load_be32(blocks + 4 * i);
        // Each word needs those 3, 8, 14 and 16 places back, so the schedule must be filled in
        // rising order.
        for (int i = 16; i < 80; ++i)
            w[i] = rotate_left(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                // Each bit of b picks the bit of c where it is 1 and of d where it is 0.
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                // Majority: a result bit is 1 when at least two of the three inputs have it set.
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            // Computed before the shifts below, which overwrite the values it reads. Sums wrap
            // modulo 2^32, as SHA-1 requires.
            const uint32_t next = rotate_left(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotate_left(b, 30);
            b = a;
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

bool compress_with_instructions(uint32_t state[5], const uint8_t* blocks, size_t count) {
#ifdef OSTREL_SHA1_INSTRUCTIONS
    // Must come before compress_sha, whose instructions would fault on a processor without them.
    if (!has_sha_instructions())
        return false;
    compress_sha(state, blocks, count);
    return true;
#else
    (void)state;
    (void)blocks;
    (void)count;
    return false;
#endif
}

} // namespace sha1_detail

sha1_hasher::sha1_hasher() {
    std::memcpy(state_, initial_state, sizeof state_);
}

// Between calls buffered_ stays below 64. For example, 100 bytes into an empty hasher compress one
// block and buffer 36; 30 more fill it with 28, compress again and leave 2.
void sha1_hasher::update(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    length_ += size;
    if (buffered_ > 0) {
        const size_t taken = std::min(size, sizeof block_ - buffered_);
        std::memcpy(block_ + buffered_, bytes, taken);
        buffered_ += taken;
        bytes += taken;
        size -= taken;
        // Still a partial block: falling through would copy to the start of block_ and set
        // buffered_ to 0, losing the bytes held.
        if (buffered_ < sizeof block_)
            return;
        compress(state_, block_, 1);
        buffered_ = 0;
    }
    if (size >= 64) {
        // Whole blocks are read straight from the caller's memory, without a copy through block_.
        compress(state_, bytes, size / 64);
        bytes += size / 64 * 64;
        size %= 64;
    }
    std::memcpy(block_, bytes, size);
    buffered_ = size;
}

void sha1_hasher::finish(uint8_t digest[20]) {
    // The length in bits is taken before padding, which must not count towards it.
    const uint64_t bits = length_ * 8;
    // There is room for this byte, since update leaves at most 63 buffered.
    block_[buffered_++] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes buffered the marker makes 56 and one block
    // is enough; with 56 it makes 57, so this block is zero-filled and compressed and the length
    // goes into another.
    if (buffered_ > 56) {
        std::memset(block_ + buffered_, 0, sizeof block_ - buffered_);
        compress(state_, block_, 1);
        buffered_ = 0;
    }
    std::memset(block_ + buffered_, 0, 56 - buffered_);
    // Most significant byte first: i = 0 stores the top 8 bits at block_[56].
    for (int i = 0; i < 8; ++i)
        block_[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    compress(state_, block_, 1);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state_[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state_[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state_[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state_[i]);
    }
}

} // namespace ostrel
