// Scope paths and selector terms as sequences of interned atoms, the form every selector matches.
#pragma once

#include "core/memory/atom_table.h"
#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>

// The blanks that separate scope names and selector terms.
inline bool is_scope_blank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Every scope's atoms are followed by this entry.
inline constexpr uint64_t scope_atom_separator = 1;
// Stands for an atom the table does not hold: it never matches.
inline constexpr uint64_t unknown_scope_atom = 0;
// Entries (atoms and separators) of one sequence; longer texts give the empty sequence.
inline constexpr size_t scope_atom_capacity = 256;

// A view of entries in a caller's array.
struct scope_atoms {
    const uint64_t* entries = nullptr;
    size_t count = 0;

    bool empty() const { return count == 0; }
};

// One bit per atom (by a hash of its address): a term can match a path only when the path's mask
// holds every bit of the term's. Separators and unknown atoms add nothing.
uint64_t scope_atom_mask(const uint64_t* entries, size_t count);
inline uint64_t scope_atom_mask(scope_atoms atoms) {
    return scope_atom_mask(atoms.entries, atoms.count);
}

// Looks atoms up only, so matching never grows the table.
scope_atoms intern_scope_atoms(substring text, uint64_t* entries, size_t capacity, const atom_table& atoms);
// Adds missing atoms; for selector terms while parsing.
scope_atoms intern_selector_atoms(substring text, uint64_t* entries, size_t capacity, atom_table& atoms);

// The table of the program's fixed selectors; lives for the whole run. Parsing into it is not
// thread-safe: fixed selectors are made once.
atom_table& global_scope_atoms();
