// Hashing and growth of the chunk table.
#include "text/storage/model/chunk_table.h"

#include "core/memory/hash.h"

uint64_t chunk_hash(const char32_t* code_points, size_t count, const scope_name* scope,
                    const lexer_state* state) {
    const uint64_t seed = reinterpret_cast<uintptr_t>(scope) ^ reinterpret_cast<uintptr_t>(state);
    return mx3_hash(code_points, count * sizeof(char32_t), seed);
}

uint64_t chunk_hash(const chunk& c) {
    return chunk_hash(c.characters(), c.count, c.scope, c.state());
}

void chunk_table::grow_if_needed() {
    if (uint64_t(capacity_) >= 2 * uint64_t(count_) + 2)
        return;
    const uint32_t new_capacity = capacity_ ? capacity_ * 2 : 2;
    std::unique_ptr<chunk*[]> old = std::move(slots_);
    const uint32_t old_capacity = capacity_;
    slots_.reset(new chunk*[new_capacity]());
    capacity_ = new_capacity;
    for (uint32_t i = 0; i < old_capacity; ++i) {
        if (!old[i])
            continue;
        *find_slot(chunk_hash(*old[i]), [](const chunk&) { return false; }) = old[i];
    }
}

void chunk_table::clear() {
    slots_.reset();
    capacity_ = count_ = 0;
}
