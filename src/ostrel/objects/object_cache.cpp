// The two-generation object cache: open addressing with growing probe steps.
#include "ostrel/objects/object_cache.h"

#include <utility>

namespace ostrel {

object_cache::entry* object_cache::slot_for(table& t, object_cache_key key) {
    const uint64_t mask = t.slots.size() - 1;
    uint64_t slot = key.offset & mask;
    for (uint64_t step = 1;; ++step) {
        entry& candidate = t.slots[slot];
        if (candidate.offset == 0 || (candidate.offset == key.offset && candidate.serial == key.serial))
            return &candidate;
        slot = (slot + step) & mask;
    }
}

const object_cache::entry* object_cache::lookup(const table& t, object_cache_key key) {
    if (t.slots.empty())
        return nullptr;
    const uint64_t mask = t.slots.size() - 1;
    uint64_t slot = key.offset & mask;
    // The table is never full (grown at three quarters), so an empty slot always ends the probe.
    for (uint64_t step = 1;; ++step) {
        const entry& candidate = t.slots[slot];
        if (candidate.offset == 0)
            return nullptr;
        if (candidate.offset == key.offset && candidate.serial == key.serial)
            return &candidate;
        slot = (slot + step) & mask;
    }
}

void object_cache::grow(table& t) {
    std::vector<entry> old = std::move(t.slots);
    t.slots.clear();
    t.slots.resize(old.empty() ? 2 : old.size() * 2);
    for (entry& e : old) {
        if (e.offset == 0)
            continue;
        entry* slot = slot_for(t, {e.serial, e.offset});
        *slot = std::move(e);
    }
}

void object_cache::insert(object_cache_key key, object_type type, SP<const buffer> content) {
    if (key.offset == 0)
        return;
    current_bytes_ += content ? content->size() : 0;
    if (static_cast<uint64_t>(current_.slots.size()) * 3 < static_cast<uint64_t>(current_.count) * 4 + 4)
        grow(current_);
    entry* slot = slot_for(current_, key);
    if (slot->offset == 0) {
        slot->serial = key.serial;
        slot->offset = key.offset;
        ++current_.count;
    }
    slot->type = type;
    slot->content = std::move(content);
    if (current_bytes_ > generation_limit_) {
        // The new generation will likely hold as many entries as the one retired: sized for them
        // at once, it is not grown again and again on the way.
        const size_t slot_count = current_.slots.size();
        previous_ = std::move(current_);
        previous_bytes_ = current_bytes_;
        current_ = table();
        current_.slots.resize(slot_count);
        current_bytes_ = 0;
    }
}

bool object_cache::find(object_cache_key key, object_type& type, SP<const buffer>& content) const {
    const entry* found = lookup(current_, key);
    if (!found)
        found = lookup(previous_, key);
    if (!found)
        return false;
    type = found->type;
    content = found->content;
    return true;
}

} // namespace ostrel
