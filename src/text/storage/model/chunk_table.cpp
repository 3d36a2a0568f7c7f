// Hashing and growth of the chunk table.
#include "text/storage/model/chunk_table.h"

#include "core/memory/hash.h"

#include <algorithm>
#include <cstdlib>
#include <new>

uint64_t chunk_hash(const char32_t* code_points, size_t count, const scope_name* scope,
                    const lexer_state* state) {
    const uint64_t seed = reinterpret_cast<uintptr_t>(scope) ^ reinterpret_cast<uintptr_t>(state);
    return mx3_hash(code_points, count * sizeof(char32_t), seed);
}

uint64_t chunk_hash(const chunk& c) {
    return chunk_hash(c.characters(), c.count, c.scope, c.state());
}

namespace {

// Old slots moved before each lookup that may add an entry: the table grows again only after
// about a quarter of its new capacity is added, by which time every old slot has long moved.
constexpr uint32_t chunk_table_moves_per_addition = 8;

} // namespace

void chunk_table::move_old(uint32_t slots) {
    const uint32_t end = std::min(old_capacity_, moved_ + slots);
    auto none = [](const chunk&) { return false; };
    for (; moved_ < end; ++moved_) {
        chunk* c = old_slots_[moved_];
        if (c)
            *probe(slots_.get(), capacity_, chunk_hash(*c), none) = c;
    }
    if (moved_ == old_capacity_) {
        old_slots_.reset();
        old_capacity_ = moved_ = 0;
    }
}

void chunk_table::grow_if_needed() {
    if (old_slots_)
        move_old(chunk_table_moves_per_addition);
    if (uint64_t(capacity_) >= 2 * uint64_t(count_) + 2)
        return;
    if (old_slots_)
        move_old(old_capacity_);
    old_slots_ = std::move(slots_);
    old_capacity_ = capacity_;
    moved_ = 0;
    capacity_ = capacity_ ? capacity_ * 2 : 2;
    slots_.reset(static_cast<chunk**>(std::calloc(capacity_, sizeof(chunk*))));
    if (!slots_)
        throw std::bad_alloc();
    // A small table moves at once.
    if (old_capacity_ <= 64)
        move_old(old_capacity_);
}

void chunk_table::clear() {
    slots_.reset();
    capacity_ = count_ = 0;
    old_slots_.reset();
    old_capacity_ = moved_ = 0;
}
