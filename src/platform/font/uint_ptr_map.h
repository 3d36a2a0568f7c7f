// A small open-addressing map from 32-bit keys to pointers, for per-scale caches of fonts.
#pragma once

#include <cstdint>

// Keys are their own hash; 0xFFFFFFFF marks an empty slot and cannot be stored. Entries are never
// removed: the owner frees the values and then the map as a whole.
class uint_ptr_map {
public:
    static constexpr std::uint32_t empty_key = 0xFFFFFFFFu;

    struct slot {
        std::uint32_t key = empty_key;
        void* value = nullptr;
    };

    uint_ptr_map() = default;
    // capacity is 0 or a power of two.
    explicit uint_ptr_map(std::uint32_t capacity);
    ~uint_ptr_map();
    uint_ptr_map(const uint_ptr_map&) = delete;
    uint_ptr_map& operator=(const uint_ptr_map&) = delete;

    // The slot that holds the key, or the empty slot where it would go. Needs capacity > 0.
    std::uint32_t find_slot(std::uint32_t key) const;
    // The value stored for the key; a new key is entered with a null value.
    void*& get_or_insert(std::uint32_t key);
    // The value for the key, or null when absent.
    void* find(std::uint32_t key) const;
    void rehash(std::uint32_t capacity);

    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t count() const { return count_; }
    // For walking every slot (empty slots have key empty_key).
    const slot* slots() const { return slots_; }

private:
    void insert_during_rehash(std::uint32_t key, void* value);

    slot* slots_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
};
