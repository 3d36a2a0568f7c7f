// The table that interns a storage's chunks: open addressing over chunk pointers, probing
// +1, +2, +3 ..., grown to twice its capacity whenever it is below twice the entry count plus 2.
#pragma once

#include "text/storage/tree/chunk.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// mx3 of the code points (4 bytes each), seeded with scope XOR state (0 without a state).
uint64_t chunk_hash(const char32_t* code_points, size_t count, const scope_name* scope,
                    const lexer_state* state);
uint64_t chunk_hash(const chunk& c);

class chunk_table {
public:
    uint32_t capacity() const { return capacity_; }
    uint32_t count() const { return count_; }

    // Called before each lookup that may add an entry.
    void grow_if_needed();
    // The slot holding a chunk that matches, or the empty slot where a new one goes.
    template <class Match>
    chunk** find_slot(uint64_t hash, Match&& match) {
        uint32_t index = uint32_t(hash) & (capacity_ - 1);
        for (uint32_t step = 1;; ++step) {
            chunk** slot = &slots_[index];
            if (!*slot || match(**slot))
                return slot;
            index = (index + step) & (capacity_ - 1);
        }
    }
    void fill(chunk** slot, chunk* c) {
        *slot = c;
        ++count_;
    }
    void clear();

    template <class F>
    void for_each(F&& f) const {
        for (uint32_t i = 0; i < capacity_; ++i)
            if (slots_[i])
                f(*slots_[i]);
    }

private:
    std::unique_ptr<chunk*[]> slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};
