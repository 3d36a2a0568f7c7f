// The intern table of the sets that patterns build, keyed by the set's hash.
#pragma once

#include "text/regex/sets/char_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Open addressing over a power-of-two array. A hash is a set's identity: interning a set whose
// hash is present keeps the first set and compares nothing.
class char_set_table {
public:
    uint64_t intern(const char_set& set);
    // The shared empty set when the hash is absent.
    const char_set& find(uint64_t hash) const;
    size_t size() const { return count_; }
    size_t capacity() const { return entries_.size(); }

private:
    struct entry {
        uint64_t key = empty_key;
        char_set set;
    };
    static constexpr uint64_t empty_key = ~uint64_t{0};

    size_t probe(uint64_t hash) const;
    void grow();

    std::vector<entry> entries_;
    size_t count_ = 0;
};
