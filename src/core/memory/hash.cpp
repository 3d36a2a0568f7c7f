// mx3 and MurmurHash2.
#include "core/memory/hash.h"

#include <cstring>

namespace {

// Hashes byte ranges in two unrelated ways. The mx3 functions stir the length plus one into the
// seed, absorb 8-byte words through mix_stream and finish with mix; murmur_hash2 works on 4-byte
// words in 32 bits. Both build words from single bytes, lowest first, so results don't depend on
// the machine's byte order or on alignment.
constexpr uint64_t C = 0xbea225f9eb34556dull;

uint64_t mix(uint64_t x) {
    x ^= x >> 32;
    x *= C;
    x ^= x >> 29;
    x *= C;
    x ^= x >> 32;
    x *= C;
    x ^= x >> 29;
    return x;
}

uint64_t mix_stream(uint64_t h, uint64_t x) {
    x *= C;
    x ^= x >> 39;
    h += x * C;
    h *= C;
    return h;
}

uint64_t read_le64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t tail_word(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// Folds ASCII letters alone; UTF-8 bytes above 127 keep their case.
unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

} // namespace

uint64_t mx3_hash(const void* data, size_t length, uint64_t seed) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // The length separates inputs that zero padding in tail_word makes alike: bytes 61 and 61 00
    // both give the word 0x61.
    uint64_t h = mix_stream(seed, length + 1);
    size_t left = length;
    while (left >= 8) {
        h = mix_stream(h, read_le64(p));
        p += 8;
        left -= 8;
    }
    if (left)
        h = mix_stream(h, tail_word(p, left));
    return mix(h);
}

// Agrees with mx3_hash when byte_count is a multiple of 8; bytes after the last full word count
// only through the length.
uint64_t mx3_hash_words(const void* words, size_t byte_count, uint64_t seed) {
    const unsigned char* p = static_cast<const unsigned char*>(words);
    uint64_t h = mix_stream(seed, byte_count + 1);
    for (size_t left = byte_count; left >= 8; left -= 8, p += 8)
        h = mix_stream(h, read_le64(p));
    return mix(h);
}

uint64_t substring_hash_nocase(substring view) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(view.begin);
    size_t left = view.length();
    uint64_t h = mix_stream(text_hash_seed, left + 1);
    unsigned char word[8];
    while (left >= 8) {
        for (int i = 0; i < 8; ++i)
            word[i] = fold(p[i]);
        h = mix_stream(h, read_le64(word));
        p += 8;
        left -= 8;
    }
    for (size_t i = 0; i < left; ++i)
        word[i] = fold(p[i]);
    // Runs even with nothing left, mixing in a zero word, so for lengths divisible by 8 the result
    // differs from mx3_hash over the folded text.
    h = mix_stream(h, tail_word(word, left));
    return mix(h);
}

uint32_t murmur_hash2(const void* data, size_t length, uint32_t seed) {
    constexpr uint32_t m = 0x5bd1e995;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = seed ^ static_cast<uint32_t>(length);
    size_t left = length;
    while (left >= 4) {
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        left -= 4;
    }
    // Seven bytes make one full word, then bytes 6, 5 and 4 enter at shifts 16, 8 and 0, sharing
    // the single multiplication in the last case.
    switch (left) {
    case 3:
        h ^= uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= p[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
