// Recently produced pack objects of one operation, keyed by pack and offset, so that walks over
// related objects stop each delta chain at the nearest object already made.
#pragma once

#include "ostrel/objects/object_data.h"

#include <cstdint>
#include <vector>

namespace ostrel {

struct object_cache_key {
    uint64_t serial = 0; // the pack's serial number
    uint64_t offset = 0; // of the entry in the pack; never 0, which holds the pack header
};

// Owned by one operation and used by one thread at a time: no lock. Two generations of about
// 32 MiB each (or the size given) bound its memory without per-entry bookkeeping.
class object_cache {
public:
    static constexpr uint64_t generation_bytes = 0x2000000;

    object_cache() = default;
    explicit object_cache(uint64_t generation_limit) : generation_limit_(generation_limit) {}
    object_cache(const object_cache&) = delete;
    object_cache& operator=(const object_cache&) = delete;

    // Adds or replaces the entry; may retire the previous generation.
    void insert(object_cache_key key, object_type type, SP<const buffer> content);
    // Looks in the current generation, then the previous one; false when neither has the key.
    bool find(object_cache_key key, object_type& type, SP<const buffer>& content) const;

    // Lets a generation hold at least `bytes` from now on (never lowers the limit).
    void raise_generation_limit(uint64_t bytes) {
        if (bytes > generation_limit_)
            generation_limit_ = bytes;
    }

    uint64_t current_bytes() const { return current_bytes_; }
    uint64_t previous_bytes() const { return previous_bytes_; }

private:
    struct entry {
        uint64_t serial = 0;
        uint64_t offset = 0; // 0 = empty slot
        object_type type = object_type::none;
        SP<const buffer> content;
    };
    struct table {
        std::vector<entry> slots; // a power of two in size
        uint32_t count = 0;
    };

    static entry* slot_for(table& t, object_cache_key key);
    static const entry* lookup(const table& t, object_cache_key key);
    static void grow(table& t);

    table current_;
    table previous_;
    uint64_t current_bytes_ = 0;
    uint64_t previous_bytes_ = 0;
    uint64_t generation_limit_ = generation_bytes;
};

} // namespace ostrel
