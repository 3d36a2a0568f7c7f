// The program's hash functions: mx3 for every text key (seed 7), MurmurHash2, and combining.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The published mx3 hash, version 3.
uint64_t mx3_hash(const void* data, size_t length, uint64_t seed);
// mx3_hash for a byte count that is a multiple of 8 (any remainder bytes are ignored).
uint64_t mx3_hash_words(const void* words, size_t byte_count, uint64_t seed);

// Seed 7 is the seed of every text-keyed hash table.
inline constexpr uint64_t text_hash_seed = 7;
inline uint64_t substring_hash(substring view) {
    return mx3_hash(view.begin, view.length(), text_hash_seed);
}
inline uint64_t string_hash(const std::string& text) {
    return mx3_hash(text.data(), text.size(), text_hash_seed);
}
// Consistent with compare_nocase_fn/equals_nocase (ASCII folding); never leaves the process.
uint64_t substring_hash_nocase(substring view);

// The published MurmurHash2 (32-bit).
uint32_t murmur_hash2(const void* data, size_t length, uint32_t seed);

// For keys made of two parts, h1 being the first part's hash.
inline uint64_t hash_combine(uint64_t h1, uint64_t h2) {
    return h1 ^ (h2 + 0x9e3779b9u + (h1 << 6) + (h1 >> 2));
}
