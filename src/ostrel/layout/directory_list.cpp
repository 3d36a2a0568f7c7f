// Directory orders and the listing index.
#include "ostrel/layout/directory_list.h"

#include "core/memory/hash.h"
#include "core/memory/open_hash_table.h"
#include "core/text/inline_buffer.h"

#include <algorithm>

namespace ostrel {

namespace {

// Provides two orders for paths and an open-addressed hash index that finds a listing's entries by
// name. path_order compares paths as if each ended in '/', while compare_paths works on the bytes
// alone. The index holds pointers, with null marking a free slot; insert, find and rehash begin at
// home_slot and take the same growing steps, so a change to one probe must be made in all three.
unsigned char byte_or_slash(substring path, size_t position) {
    return position < path.length() ? static_cast<unsigned char>(path[position]) : '/';
}

uint32_t home_slot(substring name, uint32_t capacity) {
    return hash_slot_index(mx3_hash(name.begin, name.length(), text_hash_seed), capacity);
}

substring entry_name(const dir_entry* entry) {
    return substring(entry->name, entry->name_length);
}

} // namespace

int32_t compare_paths(substring a, substring b, bool ignore_case) {
    const size_t shorter = std::min(a.length(), b.length());
    for (size_t i = 0; i < shorter; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would sort before ASCII wherever char is
        // signed.
        const auto x = static_cast<unsigned char>(ignore_case ? ascii_lower(a[i]) : a[i]);
        const auto y = static_cast<unsigned char>(ignore_case ? ascii_lower(b[i]) : b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.length() == b.length())
        return 0;
    return a.length() < b.length() ? -1 : 1;
}

// The implied slash matters where a name continues with a byte below '/': "a.b" sorts before "a",
// because '.' is 0x2e and '/' is 0x2f, though compare_paths puts "a" first.
int32_t path_order(substring a, substring b) {
    // Up to and including the shorter path's implied '/'.
    const size_t positions = std::min(a.length(), b.length()) + 1;
    for (size_t i = 0; i < positions; ++i) {
        const unsigned char x = byte_or_slash(a, i);
        const unsigned char y = byte_or_slash(b, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Still tied here are equal paths, or a parent and a path below it, such as "a" and "a/b"; the
    // shorter goes first.
    if (a.length() == b.length())
        return 0;
    return a.length() < b.length() ? -1 : 1;
}

void sort_in_path_order(std::vector<const atom*>& paths) {
    std::sort(paths.begin(), paths.end(),
              [](const atom* a, const atom* b) { return path_order(a->text(), b->text()) < 0; });
}

// The source and destination must be different vectors, since push_back may reallocate while the
// loop walks the source.
void append_prefixed_directories(substring prefix, const std::vector<const atom*>& source,
                                 std::vector<const atom*>& destination, atom_table& names) {
    inline_buffer path;
    path.append(prefix);
    path.push_back('/');
    const size_t base = path.size();
    for (const atom* directory : source) {
        path.resize(base);
        path.append(directory->text());
        destination.push_back(names.intern(path.view()));
    }
}

void dir_entry_index::insert(const dir_entry* entry) {
    // Keeps the table at most three quarters full: with 4 slots a third entry fits (12 < 12
    // fails), but a fourth doubles the table first (12 < 16). An empty index starts with 2 slots.
    if (uint64_t(3) * capacity_ < uint64_t(4) * count_ + 4)
        rehash(capacity_ ? capacity_ * 2 : 2);
    uint32_t slot = home_slot(entry_name(entry), capacity_);
    // Steps of 1, 2, 3 and so on reach every slot of a power-of-two table, so the free slot kept
    // by the load limit ends the loop.
    for (uint32_t step = 1; slots_[slot]; ++step)
        slot = (slot + step) & (capacity_ - 1);
    slots_[slot] = entry;
    ++count_;
}

const dir_entry* dir_entry_index::find(substring name) const {
    if (capacity_ == 0)
        return nullptr;
    uint32_t slot = home_slot(name, capacity_);
    for (uint32_t step = 1; slots_[slot]; ++step) {
        const dir_entry* entry = slots_[slot];
        if (entry->name_length == name.length() && entry_name(entry) == name)
            return entry;
        slot = (slot + step) & (capacity_ - 1);
    }
    return nullptr;
}

// The capacity must exceed the number of entries, or a later find for an absent name would never
// meet a null slot.
void dir_entry_index::rehash(uint32_t capacity) {
    std::unique_ptr<const dir_entry*[]> old = std::move(slots_);
    const uint32_t old_capacity = capacity_;
    slots_.reset(new const dir_entry*[capacity]());
    capacity_ = capacity;
    count_ = 0;
    for (uint32_t i = 0; i < old_capacity; ++i) {
        const dir_entry* entry = old[i];
        if (!entry)
            continue;
        uint32_t slot = home_slot(entry_name(entry), capacity_);
        for (uint32_t step = 1; slots_[slot]; ++step)
            slot = (slot + step) & (capacity_ - 1);
        slots_[slot] = entry;
        ++count_;
    }
}

} // namespace ostrel
