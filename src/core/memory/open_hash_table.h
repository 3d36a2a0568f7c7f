// The program's open-addressing hash tables: an insert-only form with keys inline, and a form
// with removal whose slots point at heap entries (0 empty, 1 removed).
#pragma once

#include "core/memory/hash.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// Probing: start at hash & (capacity - 1) and step by 1, 2, 3, ...; in a power-of-two table this
// visits every slot, so no second hash is needed.
inline uint32_t hash_slot_index(uint64_t hash, uint32_t capacity) {
    return static_cast<uint32_t>(hash) & (capacity - 1);
}

// Keys that are texts: std::string or substring keys, looked up by substring, hashed with
// substring_hash (mx3, seed 7).
struct text_key_traits {
    static uint64_t hash(substring key) { return substring_hash(key); }
    static bool equal(substring stored, substring key) { return stored == key; }
    static bool is_empty(substring key) { return key.begin == nullptr; }
    static std::string make_key(substring key) { return key.to_string(); }
};

// Insert-only form. Key and Value live in the slot; Traits::is_empty(key) tells an empty slot
// (a value-initialised Key must be empty). Grows by doubling, before an insertion, when
// 4 * (count + 1) > 3 * capacity.
template <class Key, class Value, class Traits>
class open_hash_table {
public:
    struct slot {
        Key key{};
        Value value{};
    };

    open_hash_table() = default;
    open_hash_table(const open_hash_table&) = delete;
    open_hash_table& operator=(const open_hash_table&) = delete;
    open_hash_table(open_hash_table&& other) noexcept
        : slots_(std::move(other.slots_)), capacity_(other.capacity_), count_(other.count_) {
        other.capacity_ = other.count_ = 0;
    }
    open_hash_table& operator=(open_hash_table&& other) noexcept {
        slots_ = std::move(other.slots_);
        capacity_ = other.capacity_;
        count_ = other.count_;
        other.capacity_ = other.count_ = 0;
        return *this;
    }

    uint32_t capacity() const { return capacity_; }
    uint32_t size() const { return count_; }

    // The slot holding key, or the first empty slot where it would go; null without slots.
    template <class K>
    slot* probe(const K& key) const {
        if (capacity_ == 0)
            return nullptr;
        uint32_t index = hash_slot_index(Traits::hash(key), capacity_);
        for (uint32_t step = 1;; ++step) {
            slot& s = slots_[index];
            if (Traits::is_empty(s.key) || Traits::equal(s.key, key))
                return &s;
            index = (index + step) & (capacity_ - 1);
        }
    }

    template <class K>
    Value* find(const K& key) const {
        slot* s = probe(key);
        if (!s || Traits::is_empty(s->key))
            return nullptr;
        return &s->value;
    }

    // An existing key gets the new value (the stored key is kept).
    template <class K>
    slot& insert(const K& key, Value value) {
        slot* s = probe(key);
        if (!s || Traits::is_empty(s->key)) {
            grow_if_needed();
            s = probe(key);
            s->key = Key(key);
            ++count_;
        }
        s->value = std::move(value);
        return *s;
    }

    // Room for `count` keys without growing: a table about to take many keys skips the
    // doublings (each a fresh array and a rehash). Only while empty; otherwise nothing.
    void reserve(uint32_t count) {
        if (count_ != 0)
            return;
        uint32_t capacity = 2;
        while (uint64_t(3) * capacity < uint64_t(4) * count + 4)
            capacity *= 2;
        if (capacity <= capacity_)
            return;
        slots_.reset(new slot[capacity]());
        capacity_ = capacity;
    }

    // Releases the slot array: no slots, capacity 0, count 0.
    void free_slots() {
        slots_.reset();
        capacity_ = count_ = 0;
    }

    template <class F>
    void for_each(F&& f) const {
        for (uint32_t i = 0; i < capacity_; ++i)
            if (!Traits::is_empty(slots_[i].key))
                f(slots_[i]);
    }

private:
    void grow_if_needed() {
        if (uint64_t(4) * (count_ + 1) <= uint64_t(3) * capacity_)
            return;
        const uint32_t new_capacity = capacity_ ? capacity_ * 2 : 2;
        std::unique_ptr<slot[]> old = std::move(slots_);
        const uint32_t old_capacity = capacity_;
        slots_.reset(new slot[new_capacity]());
        capacity_ = new_capacity;
        for (uint32_t i = 0; i < old_capacity; ++i) {
            if (Traits::is_empty(old[i].key))
                continue;
            slot* s = probe(old[i].key);
            *s = std::move(old[i]);
        }
    }

    std::unique_ptr<slot[]> slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

// An empty value for the set instances of removable_hash_table.
struct no_value {};

// Form with removal. Each live slot points at a heap entry the table owns; slot value 0 is empty
// and 1 a removed entry (tombstone). Before an insertion, when 4 * (count + tombstones + 1) >=
// 3 * capacity, the table is rebuilt: at the same capacity when 2 * tombstones > count (only the
// tombstones go), else at max(8, 2 * capacity). Traits: hash(K), equal(const Key&, K),
// make_key(K) -> Key.
template <class Key, class Value, class Traits>
class removable_hash_table {
public:
    struct entry {
        Key key;
        [[no_unique_address]] Value value{};
    };

    class iterator {
    public:
        iterator(entry* const* slot, entry* const* end) : slot_(slot), end_(end) { skip(); }
        entry& operator*() const { return **slot_; }
        entry* operator->() const { return *slot_; }
        iterator& operator++() {
            ++slot_;
            skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return slot_ == other.slot_; }
        bool operator!=(const iterator& other) const { return slot_ != other.slot_; }

    private:
        void skip() {
            while (slot_ != end_ && !is_live(*slot_))
                ++slot_;
        }
        entry* const* slot_;
        entry* const* end_;
    };

    removable_hash_table() = default;
    removable_hash_table(const removable_hash_table&) = delete;
    removable_hash_table& operator=(const removable_hash_table&) = delete;
    removable_hash_table(removable_hash_table&& other) noexcept { swap(other); }
    removable_hash_table& operator=(removable_hash_table&& other) noexcept {
        removable_hash_table moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~removable_hash_table() { clear(); }

    uint32_t size() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t tombstones() const { return tombstones_; }

    template <class K>
    entry* find(const K& key) const {
        bool found = false;
        entry** s = probe(key, found);
        return found ? *s : nullptr;
    }

    // A new entry starts with a value-initialised Value. The key is handed on to make_key as given,
    // so a key the caller no longer needs can be moved into the entry.
    template <class K>
    std::pair<entry*, bool> find_or_insert(K&& key) {
        bool found = false;
        entry** s = probe(key, found);
        if (found)
            return {*s, false};
        if (grow_if_needed())
            s = probe(key, found);
        return {place(s, new entry{Traits::make_key(std::forward<K>(key)), Value{}}), true};
    }

    // An existing entry with an equal key is freed and replaced.
    template <class K>
    entry* insert(const K& key, Value value) {
        bool found = false;
        entry** s = probe(key, found);
        if (found) {
            delete *s;
            *s = new entry{Traits::make_key(key), std::move(value)};
            return *s;
        }
        if (grow_if_needed())
            s = probe(key, found);
        return place(s, new entry{Traits::make_key(key), std::move(value)});
    }

    template <class K>
    bool erase(const K& key) {
        bool found = false;
        entry** s = probe(key, found);
        if (!found)
            return false;
        delete *s;
        *s = tombstone();
        --count_;
        ++tombstones_;
        return true;
    }

    void clear() {
        for (uint32_t i = 0; i < capacity_; ++i)
            if (is_live(slots_[i]))
                delete slots_[i];
        slots_.reset();
        capacity_ = count_ = tombstones_ = 0;
    }

    iterator begin() const { return iterator(slots_.get(), slots_.get() + capacity_); }
    iterator end() const { return iterator(slots_.get() + capacity_, slots_.get() + capacity_); }

private:
    static entry* tombstone() { return reinterpret_cast<entry*>(uintptr_t(1)); }
    static bool is_live(entry* e) { return reinterpret_cast<uintptr_t>(e) > 1; }

    // The slot holding key (found = true); else the first tombstone passed, else the empty slot
    // that ended the probe. Null only without slots.
    template <class K>
    entry** probe(const K& key, bool& found) const {
        found = false;
        if (capacity_ == 0)
            return nullptr;
        entry** first_tombstone = nullptr;
        uint32_t index = hash_slot_index(Traits::hash(key), capacity_);
        for (uint32_t step = 1; step <= capacity_; ++step) {
            entry** s = &slots_[index];
            if (*s == nullptr)
                return first_tombstone ? first_tombstone : s;
            if (*s == tombstone()) {
                if (!first_tombstone)
                    first_tombstone = s;
            } else if (Traits::equal((*s)->key, key)) {
                found = true;
                return s;
            }
            index = (index + step) & (capacity_ - 1);
        }
        return first_tombstone;
    }

    entry* place(entry** s, entry* e) {
        if (*s == tombstone())
            --tombstones_;
        *s = e;
        ++count_;
        return e;
    }

    // Returns whether the slots moved.
    bool grow_if_needed() {
        if (uint64_t(4) * (count_ + tombstones_ + 1) < uint64_t(3) * capacity_)
            return false;
        uint32_t new_capacity = capacity_;
        if (!(2 * uint64_t(tombstones_) > count_))
            new_capacity = capacity_ * 2 > 8 ? capacity_ * 2 : 8;
        std::unique_ptr<entry*[]> old = std::move(slots_);
        const uint32_t old_capacity = capacity_;
        slots_.reset(new entry*[new_capacity]());
        capacity_ = new_capacity;
        tombstones_ = 0;
        for (uint32_t i = 0; i < old_capacity; ++i) {
            if (!is_live(old[i]))
                continue;
            bool found = false;
            *probe(old[i]->key, found) = old[i];
        }
        return true;
    }

    void swap(removable_hash_table& other) noexcept {
        std::swap(slots_, other.slots_);
        std::swap(capacity_, other.capacity_);
        std::swap(count_, other.count_);
        std::swap(tombstones_, other.tombstones_);
    }

    std::unique_ptr<entry*[]> slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t tombstones_ = 0;
};

// Maps and sets keyed by heap-held texts, looked up by substring.
template <class Value>
using string_hash_map = removable_hash_table<std::string, Value, text_key_traits>;
using string_hash_set = removable_hash_table<std::string, no_value, text_key_traits>;
