// 512-bit content fingerprints: the most frequent hash buckets of a text's words, of a line's byte
// grams, or (for rename detection) of a blob's lines, and the distance between two of them.
#pragma once

#include "core/text/substring.h"

#include <array>
#include <cstdint>

namespace ostrel {

// Bit b lies in word b / 32 at bit position b mod 32.
struct content_fingerprint {
    std::array<uint32_t, 16> words{};

    bool empty() const;
    bool test(unsigned bit) const { return (words[bit / 32] >> (bit % 32)) & 1u; }
};

inline constexpr unsigned fingerprint_buckets = 512;

// The bucket of a byte run: the low 9 bits of its mx3 hash with seed 7.
unsigned fingerprint_bucket(const char* bytes, uint64_t length);

// Sets the bits of the 256 most frequent non-empty buckets; among equal counts the higher bucket
// numbers win.
content_fingerprint select_fingerprint_bits(const uint32_t (&counts)[fingerprint_buckets]);

// Buckets of the words: maximal runs of bytes other than tab, line feed, carriage return and space.
content_fingerprint word_fingerprint(substring text);

// Buckets of one line's first 1 to 4 bytes and of its 4-byte windows from every start up to n - 5.
content_fingerprint gram_fingerprint(substring line);

// 0 for the same buckets up to 1 for disjoint ones: the differing bits over the larger bit count.
float fingerprint_distance(const content_fingerprint& a, const content_fingerprint& b);

} // namespace ostrel
