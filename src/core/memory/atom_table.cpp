// Interning texts into an arena behind an insert-only hash table.
#include "core/memory/atom_table.h"

#include <cstring>

const atom* atom_table::intern(substring view) {
    if (const atom* const* found = table_.find(view))
        return *found;
    const uint32_t length = static_cast<uint32_t>(view.length());
    char* record = static_cast<char*>(arena_.allocate(size_t(length) + 4));
    record[0] = static_cast<char>(length >> 24);
    record[1] = static_cast<char>(length >> 16);
    record[2] = static_cast<char>(length >> 8);
    record[3] = static_cast<char>(length);
    if (length)
        std::memcpy(record + 4, view.begin, length);
    const atom* a = reinterpret_cast<const atom*>(record);
    // The key views the atom's own bytes so that it lives as long as the table.
    table_.insert(a->text(), a);
    return a;
}

const atom* atom_table::find(substring view) const {
    const atom* const* found = table_.find(view);
    return found ? *found : nullptr;
}

void atom_table::insert(const atom* a) {
    table_.insert(a->text(), a);
}
