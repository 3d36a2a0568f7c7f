// Open-addressing tables over graph nodes, hashed by the node's id: the graph's id index and the
// per-walk marks of the orderings and the ancestry search. Insert-only; null marks an empty slot.
#pragma once

#include "core/memory/open_hash_table.h"
#include "corvane/operations/graph/commit_summary.h"

#include <cstdint>
#include <memory>

// The graph's index: node pointers looked up by id.
class commit_id_table {
public:
    explicit commit_id_table(uint32_t capacity)
        : slots_(new commit_summary*[capacity]()), capacity_(capacity) {}

    uint32_t size() const { return count_; }

    commit_summary* find(const ostrel::object_id& id) const { return *probe(id); }
    // The id must not be in the table yet.
    void insert(commit_summary* node) {
        if (uint64_t(3) * capacity_ < uint64_t(4) * count_ + 4)
            grow();
        *probe(node->id) = node;
        ++count_;
    }

    // Grows (once) to hold `count` ids without growing again.
    void reserve(uint32_t count) {
        uint32_t capacity = capacity_ ? capacity_ : 2;
        while (uint64_t(3) * capacity < uint64_t(4) * count + 4)
            capacity *= 2;
        if (capacity != capacity_)
            rehash(capacity);
    }

    template <class F>
    void for_each(F&& f) const {
        for (uint32_t i = 0; i < capacity_; ++i)
            if (slots_[i])
                f(slots_[i]);
    }

private:
    commit_summary** probe(const ostrel::object_id& id) const {
        uint32_t index = hash_slot_index(object_id_hash(id), capacity_);
        for (uint32_t step = 1;; ++step) {
            commit_summary** s = &slots_[index];
            if (!*s || same_object_id((*s)->id, id))
                return s;
            index = (index + step) & (capacity_ - 1);
        }
    }

    void grow() { rehash(capacity_ ? capacity_ * 2 : 2); }

    void rehash(uint32_t capacity) {
        std::unique_ptr<commit_summary*[]> old = std::move(slots_);
        const uint32_t old_capacity = capacity_;
        capacity_ = capacity;
        slots_.reset(new commit_summary*[capacity_]());
        for (uint32_t i = 0; i < old_capacity; ++i)
            if (old[i])
                *probe(old[i]->id) = old[i];
    }

    std::unique_ptr<commit_summary*[]> slots_;
    uint32_t capacity_;
    uint32_t count_ = 0;
};

struct node_key_traits {
    static uint64_t hash(const commit_summary* node) { return object_id_hash(node->id); }
    static bool equal(const commit_summary* stored, const commit_summary* key) { return stored == key; }
    static bool is_empty(const commit_summary* node) { return node == nullptr; }
};

// A value per node, for one walk.
template <class Value>
using node_map = open_hash_table<const commit_summary*, Value, node_key_traits>;
