// A set of row indexes kept as sorted half-open ranges, the value a table selection is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Selections hold a handful of ranges, so every operation walks them linearly. The operations keep
// the ranges non-empty, sorted and apart (neither overlapping nor touching); a set built from a
// list keeps that list exactly as given.
class index_set {
public:
    struct range {
        int32_t begin = 0;
        int32_t end = 0; // one past the last index
        bool operator==(const range&) const = default;
    };

    index_set() = default;
    explicit index_set(std::vector<range> ranges) : ranges_(std::move(ranges)) {}

    const std::vector<range>& ranges() const { return ranges_; }
    bool empty() const { return ranges_.empty(); }

    // Nothing happens when end <= begin.
    void add_range(int32_t begin, int32_t end);
    // Nothing happens when end <= begin: an empty removal inside a range must not split it.
    void remove_range(int32_t begin, int32_t end);

    // The stored range that holds the index.
    std::optional<range> find(int32_t index) const;
    bool contains(int32_t index) const { return find(index).has_value(); }
    uint64_t count() const;
    uint64_t count_in(int32_t begin, int32_t end) const;

    // Range by range, so a list that was never normalised differs from its normal form.
    bool equals(const index_set& other) const { return ranges_ == other.ranges_; }
    bool differs(const index_set& other) const { return !equals(other); }

    // The table inserted n rows at `at` (none of them selected); the set follows its rows. Nothing
    // happens when n <= 0, so a range holding `at` is never split in two touching halves.
    void insert_indexes(int32_t at, int32_t n);
    // The table removed the n rows at at .. at + n - 1; the set follows its rows.
    void remove_indexes(int32_t at, int32_t n);

private:
    void merge_forward(size_t i);

    std::vector<range> ranges_;
};
