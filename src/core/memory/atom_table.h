// Interned texts: atoms from one table are equal exactly when their pointers are.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/open_hash_table.h"
#include "core/text/substring.h"

#include <cstdint>

// An interned text record inside a table's arena: a big-endian 32-bit length, then the bytes
// (no terminator). Always handled through a pointer; a null atom stands for an absent text.
struct atom {
    unsigned char length_be[4];

    substring text() const;
    uint32_t length() const {
        return uint32_t(length_be[0]) << 24 | uint32_t(length_be[1]) << 16 | uint32_t(length_be[2]) << 8 |
               uint32_t(length_be[3]);
    }
};

inline substring atom::text() const {
    const char* first = reinterpret_cast<const char*>(this) + 4;
    return substring(first, first + length());
}

class atom_table {
public:
    atom_table(size_t block_size = 4096, size_t maximum_block_size = 4096)
        : arena_(block_size, maximum_block_size) {}
    atom_table(const atom_table&) = delete;
    atom_table& operator=(const atom_table&) = delete;
    atom_table(atom_table&&) = default;
    atom_table& operator=(atom_table&&) = default;
    // Every atom of the table becomes invalid.
    ~atom_table() { free_slots(); }

    // The atom whose text equals view, created when absent.
    const atom* intern(substring view);
    // Null when the text was never interned here.
    const atom* find(substring view) const;
    // Enters an atom (usually from another table) under its own text; an existing entry with the
    // same text now yields this atom.
    void insert(const atom* a);
    // Releases the slot array (capacity and count become 0); the arena is untouched.
    void free_slots() { table_.free_slots(); }

    uint32_t capacity() const { return table_.capacity(); }
    uint32_t size() const { return table_.size(); }

private:
    open_hash_table<substring, const atom*, text_key_traits> table_;
    memory_arena arena_;
};
