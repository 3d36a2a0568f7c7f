// SHA-1 over a buffer with the x86 SHA extensions (sha1rnds4, sha1nexte, sha1msg1, sha1msg2),
// chosen at run time, and libtomcrypt's portable code everywhere else.
#include "ostrel/index/index_checksum.h"

#include <cstring>
#include <tomcrypt.h>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ostrel {

namespace {

#if defined(__x86_64__)

bool processor_has_sha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

#define CORVANE_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of one block: group g (0 to 19) of the 80. The message words rotate through the
// four registers, each scheduled (msg1, xor, msg2) as far ahead as the later groups need it;
// the E value alternates between two registers.
template <int g>
CORVANE_SHA_TARGET inline void four_rounds(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4]) {
    __m128i& e = g % 2 == 0 ? e0 : e1;
    __m128i& next_e = g % 2 == 0 ? e1 : e0;
    if constexpr (g == 0)
        e = _mm_add_epi32(e, m[0]);
    else
        e = _mm_sha1nexte_epu32(e, m[g % 4]);
    next_e = abcd;
    if constexpr (g >= 3 && g <= 18)
        m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
    abcd = _mm_sha1rnds4_epu32(abcd, e, g / 5);
    if constexpr (g >= 1 && g <= 16)
        m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
    if constexpr (g >= 2 && g <= 17)
        m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
}

template <int... g>
CORVANE_SHA_TARGET inline void eighty_rounds(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4],
                                             std::integer_sequence<int, g...>) {
    (four_rounds<g>(abcd, e0, e1, m), ...);
}

CORVANE_SHA_TARGET void blocks_with_sha(uint32_t (&state)[5], const uint8_t* data, size_t blocks) {
    const __m128i byte_order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcd_before = abcd, e_before = e0;
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                    byte_order);
        __m128i e1;
        eighty_rounds(abcd, e0, e1, m, std::make_integer_sequence<int, 20>());
        e0 = _mm_sha1nexte_epu32(e0, e_before);
        abcd = _mm_add_epi32(abcd, abcd_before);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

void digest_with_sha(const uint8_t* data, size_t size, uint8_t (&out)[object_id_size]) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const size_t whole = size / 64;
    blocks_with_sha(state, data, whole);
    // The tail, the 0x80 marker and the length in bits, big-endian: one or two more blocks.
    uint8_t tail[128] = {};
    const size_t rest = size - whole * 64;
    std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    const size_t tail_blocks = rest < 56 ? 1 : 2;
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    blocks_with_sha(state, tail, tail_blocks);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
}

#else

bool processor_has_sha() {
    return false;
}

void digest_with_sha(const uint8_t*, size_t, uint8_t (&)[object_id_size]) {}

#endif

void digest_portably(const uint8_t* data, size_t size, uint8_t (&out)[object_id_size]) {
    hash_state state;
    sha1_init(&state);
    // In pieces: sha1_process takes an unsigned long count.
    while (size > 0) {
        const size_t piece = size < (size_t(1) << 30) ? size : size_t(1) << 30;
        sha1_process(&state, data, static_cast<unsigned long>(piece));
        data += piece;
        size -= piece;
    }
    sha1_done(&state, out);
}

} // namespace

bool sha1_uses_processor_instructions() {
    static const bool has = processor_has_sha();
    return has;
}

void sha1_of_bytes(const uint8_t* data, size_t size, uint8_t (&out)[object_id_size]) {
    if (sha1_uses_processor_instructions())
        digest_with_sha(data, size, out);
    else
        digest_portably(data, size, out);
}

} // namespace ostrel
