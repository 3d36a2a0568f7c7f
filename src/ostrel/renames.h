// Rename detection: deletions and additions of a change list paired by the similarity of their
// content, measured on 512-bit line fingerprints.
#pragma once

#include "ostrel/tree_diff.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ostrel {

// Bit b is set when line-hash bucket b is among the blob's 256 most frequent ones.
struct line_fingerprint_bits {
    std::array<uint32_t, 16> words{};
};

line_fingerprint_bits line_fingerprint(const uint8_t* data, uint64_t length);

// 0 for the same buckets up to 1 for none in common.
float fingerprint_distance(const line_fingerprint_bits& a, const line_fingerprint_bits& b);

// Turns additions that resemble a deleted blob into renames, in place (the deletion goes). The
// wide setting considers larger lists and looser matches. True when a rename was made.
bool detect_renames(object_store& store, object_cache* cache, std::vector<diff_summary_entry>& entries,
                    cancel_flag* cancel, bool wide);

// Moves the renames (two different non-empty paths) behind the other entries, keeping each
// group's order.
void move_renames_last(std::vector<diff_summary_entry>& entries);

} // namespace ostrel
