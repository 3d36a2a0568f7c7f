// Rename detection: deletions and additions of a change list paired by the similarity of their
// content, measured on 512-bit line fingerprints.
#pragma once

#include "ostrel/diff/moved_lines_fingerprint.h"
#include "ostrel/diff/tree_diff.h"

#include <cstdint>
#include <vector>

namespace ostrel {

// Bit b is set when line-hash bucket b is among the blob's 256 most frequent ones; compared
// with fingerprint_distance.
content_fingerprint line_fingerprint(const uint8_t* data, uint64_t length);

// Turns additions that resemble a deleted blob into renames, in place (the deletion goes). The
// wide setting considers larger lists and looser matches. True when a rename was made. Blobs too
// large to read or absent take no part; a damaged one ends the detection with its error (the
// entries are then not to be used).
result<bool> detect_renames(object_store& store, object_cache* cache,
                            std::vector<diff_summary_entry>& entries, cancel_flag* cancel, bool wide);

// Moves the renames (two different non-empty paths) behind the other entries, keeping each
// group's order.
void move_renames_last(std::vector<diff_summary_entry>& entries);

} // namespace ostrel
