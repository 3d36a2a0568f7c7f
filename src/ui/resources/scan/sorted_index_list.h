// Ascending positions of the entries of one kind inside a longer entry list, kept right while
// entries of either kind are inserted and removed.
#pragma once

#include <cstdint>
#include <vector>

class sorted_index_list {
public:
    // A listed entry was inserted at position i.
    void insert_at(uint64_t i);
    // An unlisted entry was inserted at position i.
    void shift_up_from(uint64_t i);
    // The listed entry at position i was removed; nothing happens when no element is >= i.
    void remove_at(uint64_t i);
    // An unlisted entry at position i was removed.
    void shift_down_from(uint64_t i);

    const std::vector<uint64_t>& indexes() const { return indexes_; }
    std::vector<uint64_t>& indexes() { return indexes_; }

private:
    std::vector<uint64_t> indexes_;
};
