// Open addressing with the key as its own hash and a probe step that grows by one each round.
#include "platform/font/uint_ptr_map.h"

// Stores keys and pointers in a slot array that doubles as it fills. Lookup and insertion both go
// through find_slot, which ends only at the key or an empty slot, so get_or_insert grows the array
// early enough to leave at least half of it empty.
uint_ptr_map::uint_ptr_map(std::uint32_t capacity) {
    if (capacity)
        rehash(capacity);
}

uint_ptr_map::~uint_ptr_map() {
    delete[] slots_;
}

std::uint32_t uint_ptr_map::find_slot(std::uint32_t key) const {
    const std::uint32_t mask = capacity_ - 1;
    std::uint32_t i = key & mask;
    // With a power-of-two capacity the growing steps reach every slot: for capacity 8, key 5
    // probes 5, 6, 0, 3, 7, 4, 2, 1.
    for (std::uint32_t step = 1; slots_[i].key != empty_key && slots_[i].key != key; ++step)
        i = (i + step) & mask;
    return i;
}

void* uint_ptr_map::find(std::uint32_t key) const {
    if (!capacity_)
        return nullptr;
    const slot& s = slots_[find_slot(key)];
    return s.key == key ? s.value : nullptr;
}

void*& uint_ptr_map::get_or_insert(std::uint32_t key) {
    if (capacity_) {
        const std::uint32_t i = find_slot(key);
        if (slots_[i].key == key)
            return slots_[i].value;
    }
    // A third key in 4 slots finds 4 < 6 and grows to 8. This moves the values, so references
    // returned earlier become invalid.
    if (capacity_ < 2 * count_ + 2)
        rehash(capacity_ ? capacity_ * 2 : 2);
    slot& s = slots_[find_slot(key)];
    s.key = key;
    s.value = nullptr;
    ++count_;
    return s.value;
}

void uint_ptr_map::rehash(std::uint32_t capacity) {
    slot* old = slots_;
    const std::uint32_t old_capacity = capacity_;
    slots_ = new slot[capacity];
    capacity_ = capacity;
    // Reset because insert_during_rehash counts the entries again.
    count_ = 0;
    for (std::uint32_t i = 0; i < old_capacity; ++i) {
        if (old[i].key != empty_key)
            insert_during_rehash(old[i].key, old[i].value);
    }
    delete[] old;
}

void uint_ptr_map::insert_during_rehash(std::uint32_t key, void* value) {
    slot& s = slots_[find_slot(key)];
    if (s.key != key)
        ++count_;
    s.key = key;
    s.value = value;
}
