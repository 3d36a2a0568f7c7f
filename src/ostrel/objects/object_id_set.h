// A set of object ids: open addressing over 20-byte slots, the zero id marking an empty slot.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>

namespace ostrel {

class object_id_set {
public:
    object_id_set() = default;
    object_id_set(object_id_set&&) noexcept = default;
    object_id_set& operator=(object_id_set&&) noexcept = default;

    // The zero id is never a member: it cannot be stored, since it marks empty slots.
    bool contains(const object_id& id) const;
    void insert(const object_id& id);
    void clear();

    uint32_t size() const { return count_; }
    uint32_t capacity() const { return capacity_; }

private:
    uint32_t home_slot(const object_id& id) const;
    void grow();

    std::unique_ptr<object_id[]> slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

} // namespace ostrel
