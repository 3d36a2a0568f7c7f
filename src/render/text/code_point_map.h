// Open-addressing maps keyed by a code point or by a range of code points.
#pragma once

#include "core/memory/hash.h"
#include "core/memory/open_hash_table.h"
#include "core/text/unicode.h"

#include <cstdint>
#include <cstring>

// 0xFFFFFFFF (never a code point) marks an empty slot, so U+0000 can be a key.
struct code_point_key {
    std::uint32_t value = 0xFFFFFFFFu;

    code_point_key() = default;
    code_point_key(std::uint32_t code_point) : value(code_point) {}
};

struct code_point_key_traits {
    static std::uint64_t hash(code_point_key key) { return key.value; }
    static bool equal(code_point_key a, code_point_key b) { return a.value == b.value; }
    static bool is_empty(code_point_key key) { return key.value == 0xFFFFFFFFu; }
};

template <class Value>
using code_point_map = open_hash_table<code_point_key, Value, code_point_key_traits>;

// Keys are views: the map's owner keeps the code points alive. A null range is an empty slot.
struct u32_range_key_traits {
    static std::uint64_t hash(u32_range key) {
        return mx3_hash(key.begin, key.size() * sizeof(char32_t), text_hash_seed);
    }
    static bool equal(u32_range a, u32_range b) {
        return a.size() == b.size() && std::memcmp(a.begin, b.begin, a.size() * sizeof(char32_t)) == 0;
    }
    static bool is_empty(u32_range key) { return key.begin == nullptr; }
};
