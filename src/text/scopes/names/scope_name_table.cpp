// The interning table of scope names.
#include "text/scopes/names/scope_name_table.h"

#include "core/memory/hash.h"
#include "core/memory/memory_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Interns texts as arena entries and finds them through an open-addressed array of pointers.
// intern looks the text up first, then grows the array if needed and writes a new entry; find only
// looks. The array has a power-of-two capacity and keeps free slots, without which the probe loops
// would not end. Entries stay where they are when the array is rebuilt or copied, so handles
// remain valid.
uint64_t scope_name::hash(substring text) {
    return substring_hash(text);
}

bool scope_name::equals(substring text) const {
    return length == text.length() && (length == 0 || std::memcmp(bytes(), text.begin, length) == 0);
}

namespace {

const scope_name** allocate_slots(uint32_t capacity) {
    auto* slots = static_cast<const scope_name**>(std::calloc(capacity, sizeof(scope_name*)));
    if (!slots)
        throw std::bad_alloc();
    return slots;
}

// Compares no texts: rehash places entries that are already known to be distinct, so the first
// free slot on the probe path will do.
uint32_t free_slot_for(const scope_name* const* slots, uint32_t capacity, uint64_t hash) {
    const uint32_t mask = capacity - 1;
    uint32_t index = static_cast<uint32_t>(hash) & mask;
    for (uint32_t step = 1; slots[index]; ++step)
        index = (index + step) & mask;
    return index;
}

} // namespace

scope_name_table::scope_name_table(const scope_name_table& other, memory_arena& arena) : arena_(&arena) {
    copy(other);
}

scope_name_table::~scope_name_table() {
    std::free(slots_);
}

void scope_name_table::copy(const scope_name_table& other) {
    // Copying a table onto itself would otherwise free the very slots that are read below.
    if (this == &other)
        return;
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = other.capacity_;
    count_ = other.count_;
    if (capacity_ == 0)
        return;
    slots_ = allocate_slots(capacity_);
    // With equal capacities every entry keeps its slot index, so copying the pointers is enough
    // and nothing is hashed again.
    std::memcpy(slots_, other.slots_, sizeof(scope_name*) * capacity_);
}

uint32_t scope_name_table::find_slot(substring text) const {
    const uint32_t mask = capacity_ - 1;
    uint32_t index = static_cast<uint32_t>(scope_name::hash(text)) & mask;
    for (uint32_t step = 1; slots_[index] && !slots_[index]->equals(text); ++step)
        index = (index + step) & mask;
    return index;
}

const scope_name* scope_name_table::find(substring text) const {
    if (capacity_ == 0)
        return nullptr;
    return slots_[find_slot(text)];
}

void scope_name_table::rehash(uint32_t capacity) {
    const scope_name** fresh = allocate_slots(capacity);
    for (uint32_t i = 0; i < capacity_; ++i) {
        if (const scope_name* entry = slots_[i])
            fresh[free_slot_for(fresh, capacity, scope_name::hash(entry->text()))] = entry;
    }
    std::free(slots_);
    slots_ = fresh;
    capacity_ = capacity;
}

void scope_name_table::reserve(uint32_t size) {
    uint32_t capacity = 1;
    while (capacity < size)
        capacity <<= 1;
    // Ignores a size that would leave the array over half full with one more entry. A smaller
    // capacity than the current one is accepted if it passes: with 3 entries, reserve(8) rebuilds
    // a 64-slot array as 8.
    if (capacity < 2 * count_ + 2)
        return;
    rehash(capacity);
}

void scope_name_table::grow() {
    // The new entry is counted in: 2 slots hold one entry, and the second makes it 4 (2 < 4).
    if (capacity_ < 2 * count_ + 2)
        rehash(capacity_ == 0 ? 2 : capacity_ * 2);
}

const scope_name* scope_name_table::intern(substring text) {
    if (capacity_ != 0) {
        const uint32_t index = find_slot(text);
        if (slots_[index])
            return slots_[index];
    }
    grow();
    // Searched again because grow may have replaced the array, and with it the meaning of any
    // earlier index.
    const uint32_t index = find_slot(text);
    // Header and text share one block, since bytes() reads right behind the header. No terminating
    // zero is stored.
    void* memory = arena_->allocate_aligned(8, sizeof(scope_name) + text.length());
    auto* entry = static_cast<scope_name*>(memory);
    entry->id = count_++;
    entry->length = static_cast<uint32_t>(text.length());
    if (!text.empty())
        std::memcpy(entry + 1, text.begin, text.length());
    slots_[index] = entry;
    return entry;
}
