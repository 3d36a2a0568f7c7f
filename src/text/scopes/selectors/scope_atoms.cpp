// Splitting scope texts into atom sequences.
#include "text/scopes/selectors/scope_atoms.h"

namespace {

// Cuts a text at dots and blanks into atoms and writes them to the caller's array, each scope
// closed by a separator. Both public functions share this walk and differ in the lookup: one maps
// unknown names to a marker, the other adds them to the table. The text ends at its end or at a
// zero byte. For example, "a.b  c" gives a, b, separator, c, separator. Running out of capacity
// gives the empty sequence, not a shortened one.
template <class Lookup>
scope_atoms split(substring text, uint64_t* entries, size_t capacity, Lookup&& lookup) {
    size_t count = 0;
    auto append = [&](uint64_t value) {
        if (count >= capacity)
            return false;
        entries[count++] = value;
        return true;
    };
    auto end_scope = [&] {
        // Leading blanks and runs of blanks add no separator, so there are no empty scopes.
        if (count == 0 || entries[count - 1] == scope_atom_separator)
            return true;
        return append(scope_atom_separator);
    };
    const char* atom_start = text.begin;
    for (const char* p = text.begin;; ++p) {
        const bool at_end = p == text.end || *p == '\0';
        const bool ends_scope = at_end || is_scope_blank(*p);
        if (ends_scope || *p == '.') {
            // Adjacent, leading or trailing dots enclose no characters and give no atom.
            if (p != atom_start && !append(lookup(substring(atom_start, p))))
                return {};
            atom_start = p + 1;
        }
        if (ends_scope && !end_scope())
            return {};
        if (at_end)
            break;
    }
    return {entries, count};
}

} // namespace

scope_atoms intern_scope_atoms(substring text, uint64_t* entries, size_t capacity, const atom_table& atoms) {
    return split(text, entries, capacity, [&](substring name) {
        const atom* found = atoms.find(name);
        return found ? uint64_t(reinterpret_cast<uintptr_t>(found)) : unknown_scope_atom;
    });
}

scope_atoms intern_selector_atoms(substring text, uint64_t* entries, size_t capacity, atom_table& atoms) {
    return split(text, entries, capacity,
                 [&](substring name) { return uint64_t(reinterpret_cast<uintptr_t>(atoms.intern(name))); });
}

// The top six bits of the product pick one of 64 bits. Different atoms may share a bit, so a mask
// can rule a match out but never prove one.
uint64_t scope_atom_mask(const uint64_t* entries, size_t count) {
    uint64_t mask = 0;
    for (size_t i = 0; i < count; ++i)
        if (entries[i] != scope_atom_separator && entries[i] != unknown_scope_atom)
            mask |= uint64_t(1) << ((entries[i] * 0x9E3779B97F4A7C15ull) >> 58);
    return mask;
}

atom_table& global_scope_atoms() {
    // Never destroyed: fixed selectors made on it may be used by other static destructors.
    static atom_table* table = new atom_table(4096, 4096);
    return *table;
}
