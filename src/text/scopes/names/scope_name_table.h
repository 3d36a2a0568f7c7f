// Interned scope names, scope paths and regex texts: one entry per text, compared by identity and
// numbered densely in order of interning, so ids can index per-scope caches.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

class memory_arena;

// Lives in an arena, 8-byte aligned, and never moves: the pointer is the interned handle.
struct scope_name {
    uint32_t id;
    uint32_t length;

    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    substring text() const { return substring(bytes(), length); }

    static uint64_t hash(substring text);
    bool equals(substring text) const;
};
static_assert(sizeof(scope_name) == 8);

// Open addressing without deletions, kept at most about half full. The arena is not owned; a
// copy shares the entries and the arena of the table it was copied from until it interns a text
// of its own, which goes to the arena it is given.
class scope_name_table {
public:
    explicit scope_name_table(memory_arena& arena) : arena_(&arena) {}
    // Same capacity and the very same entries as other; new entries go to `arena`.
    scope_name_table(const scope_name_table& other, memory_arena& arena);
    scope_name_table(const scope_name_table&) = delete;
    scope_name_table& operator=(const scope_name_table&) = delete;
    ~scope_name_table();

    const scope_name* intern(substring text);
    // The entry with that text, or null.
    const scope_name* find(substring text) const;
    // The entry's slot, or the free slot where it would go; capacity must not be 0.
    uint32_t find_slot(substring text) const;
    // Makes room for one more entry.
    void grow();
    void reserve(uint32_t size);
    void rehash(uint32_t capacity);
    // Replaces this table's contents with other's entries (shared, not copied).
    void copy(const scope_name_table& other);

    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    const scope_name* slot(uint32_t index) const { return slots_[index]; }
    memory_arena& arena() const { return *arena_; }

private:
    const scope_name** slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    memory_arena* arena_;
};

// The names the definition readers use for the same tables.
using name_table = scope_name_table;
using interned_name = scope_name;
