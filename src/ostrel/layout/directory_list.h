// The fixed orders of directory lists and of paths, and the name index of a directory listing.
#pragma once

#include "core/memory/atom_table.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {

// Git's tree order for directories: each path compares as if followed by '/', so a parent comes
// directly before its own subdirectories. Negative, zero or positive.
int32_t path_order(substring a, substring b);

void sort_in_path_order(std::vector<const atom*>& paths);

// Appends prefix + '/' + path, interned in `names`, for every source path, in source order.
void append_prefixed_directories(substring prefix, const std::vector<const atom*>& source,
                                 std::vector<const atom*>& destination, atom_table& names);

// Bytes unsigned, a prefix first; with ignore_case, ASCII letters compare folded. Negative, zero
// or positive. The order of submodule lists and of the scan's sorted path lists.
int32_t compare_paths(substring a, substring b, bool ignore_case);

// The entries of one directory listing by name. Entries are never removed; the index points into
// the listing, which must outlive it.
class dir_entry_index {
public:
    void insert(const dir_entry* entry);
    // Null when no entry has that name.
    const dir_entry* find(substring name) const;
    // Moves every entry into `capacity` slots (a power of two).
    void rehash(uint32_t capacity);

    uint32_t capacity() const { return capacity_; }
    uint32_t size() const { return count_; }

private:
    std::unique_ptr<const dir_entry*[]> slots_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

} // namespace ostrel
