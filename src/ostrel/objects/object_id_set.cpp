// The object id set of the object store's loose objects.
#include "ostrel/objects/object_id_set.h"

namespace ostrel {

// Ids are SHA-1 digests, already uniform: the first four bytes serve as the hash unmixed.
uint32_t object_id_set::home_slot(const object_id& id) const {
    const uint32_t hash = uint32_t(id.bytes[0]) | uint32_t(id.bytes[1]) << 8 | uint32_t(id.bytes[2]) << 16 |
                          uint32_t(id.bytes[3]) << 24;
    // The capacity is a power of two, so the mask acts as a modulo: hash 0x105 with capacity 8
    // gives slot 5.
    return hash & (capacity_ - 1);
}

bool object_id_set::contains(const object_id& id) const {
    // Without slots there is nothing to probe, and a zero id would wrongly match an empty slot.
    if (capacity_ == 0 || object_id_is_zero(id))
        return false;
    uint32_t slot = home_slot(id);
    // Growing steps reach every slot of a power-of-two table: from 5 of 8 they visit 5, 6, 0, 3,
    // 7, 4, 2, 1.
    for (uint32_t step = 1;; ++step) {
        const object_id& stored = slots_[slot];
        if (stored == id)
            return true;
        if (object_id_is_zero(stored))
            return false;
        slot = (slot + step) & (capacity_ - 1);
    }
}

void object_id_set::insert(const object_id& id) {
    if (object_id_is_zero(id))
        return;
    // Keeps the table at most three quarters full, so probes always meet an empty slot: capacity 4
    // takes a third id, but grows to 8 before a fourth.
    if (uint64_t(capacity_) * 3 < uint64_t(count_) * 4 + 4)
        grow();
    uint32_t slot = home_slot(id);
    for (uint32_t step = 1;; ++step) {
        object_id& stored = slots_[slot];
        if (stored == id)
            return;
        if (object_id_is_zero(stored)) {
            stored = id;
            ++count_;
            return;
        }
        slot = (slot + step) & (capacity_ - 1);
    }
}

void object_id_set::clear() {
    for (uint32_t i = 0; i < capacity_; ++i)
        slots_[i] = object_id{};
    count_ = 0;
}

void object_id_set::grow() {
    const uint32_t old_capacity = capacity_;
    std::unique_ptr<object_id[]> old = std::move(slots_);
    capacity_ = old_capacity ? old_capacity * 2 : 2;
    slots_.reset(new object_id[capacity_]());
    // Reinserting counts every id again; the doubled table has room for them, so insert does not
    // call grow from here.
    count_ = 0;
    for (uint32_t i = 0; i < old_capacity; ++i)
        if (!object_id_is_zero(old[i]))
            insert(old[i]);
}

} // namespace ostrel
