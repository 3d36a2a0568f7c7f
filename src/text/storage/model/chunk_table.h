// The table that interns a storage's chunks: open addressing over chunk pointers, probing
// +1, +2, +3 ..., grown to twice its capacity whenever it is below twice the entry count plus 2.
// The entries move to the grown table a few at a time, before each later lookup, so that no
// single lexed line waits for millions of chunks to be hashed again; until they all have, a
// lookup that misses in the new table looks in the old one.
#pragma once

#include "text/storage/tree/chunk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
        chunk** slot = probe(slots_.get(), capacity_, hash, match);
        if (*slot || !old_slots_)
            return slot;
        // The old table's chains are left whole while its entries move, so a probe there finds
        // what has not moved yet; what has moved was found above.
        chunk** old = probe(old_slots_.get(), old_capacity_, hash, match);
        return *old ? old : slot;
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
        for (uint32_t i = moved_; i < old_capacity_; ++i)
            if (old_slots_[i])
                f(*old_slots_[i]);
    }

private:
    template <class Match>
    static chunk** probe(chunk** slots, uint32_t capacity, uint64_t hash, Match& match) {
        uint32_t index = uint32_t(hash) & (capacity - 1);
        for (uint32_t step = 1;; ++step) {
            chunk** slot = &slots[index];
            if (!*slot || match(**slot))
                return slot;
            index = (index + step) & (capacity - 1);
        }
    }
    // Moves the entries of up to `slots` old slots into the table.
    void move_old(uint32_t slots);

    // Zeroed by calloc: a large table then takes fresh zero pages, touched as the entries come,
    // instead of being cleared all at once when it grows.
    struct free_slots {
        void operator()(chunk** slots) const { std::free(slots); }
    };
    using slot_array = std::unique_ptr<chunk*[], free_slots>;

    slot_array slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    // The table before the last growth while its entries move; slots before moved_ are done.
    slot_array old_slots_;
    uint32_t old_capacity_ = 0;
    uint32_t moved_ = 0;
};
