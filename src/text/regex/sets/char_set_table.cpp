// Interning of sets by hash.
#include "text/regex/sets/char_set_table.h"

#include <utility>

// Finds sets by hash in an open-addressed array. Both intern and find go through probe, whose
// steps grow by one and so reach every slot of a power-of-two array: the search ends as long as
// one slot is free. The array must not be empty, which the callers check or ensure first.
size_t char_set_table::probe(uint64_t hash) const {
    const size_t mask = entries_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    for (size_t step = 1; entries_[slot].key != hash && entries_[slot].key != empty_key; ++step) {
        slot = (slot + step) & mask;
    }
    return slot;
}

void char_set_table::grow() {
    std::vector<entry> old = std::move(entries_);
    entries_ = std::vector<entry>(old.empty() ? 2 : old.size() * 2);
    for (entry& e : old) {
        if (e.key != empty_key) {
            entries_[probe(e.key)] = std::move(e);
        }
    }
}

uint64_t char_set_table::intern(const char_set& set) {
    const uint64_t hash = set.hash();
    if (!entries_.empty() && entries_[probe(hash)].key == hash) {
        return hash;
    }
    // Keeps at least a quarter of the slots free after the insertion: with 4 slots a third set
    // still fits (12 < 12 fails), a fourth doubles them to 8.
    if (3 * entries_.size() < 4 * (count_ + 1)) {
        grow();
    }
    entry& slot = entries_[probe(hash)];
    slot.key = hash;
    slot.set = set;
    ++count_;
    return hash;
}

const char_set& char_set_table::find(uint64_t hash) const {
    static const char_set empty;
    if (entries_.empty()) {
        return empty;
    }
    const entry& slot = entries_[probe(hash)];
    return slot.key == hash ? slot.set : empty;
}
