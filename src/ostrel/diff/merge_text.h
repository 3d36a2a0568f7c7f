// Three-way line merge: the merged text of base, ours and theirs, and the regions that differ.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// One changed stretch of a merge. Starts are 0-based line indexes into each text. A conflict takes
// one line of the merged text; any other region is taken from ours when from_ours is set, else from
// theirs. Regions are in ascending order of every start and never overlap; the lines between two
// regions are the same in ours and theirs, and the merged text takes them from ours.
struct merge_region {
    uint64_t base_start = 0;
    uint64_t ours_start = 0;
    uint64_t theirs_start = 0;
    uint64_t result_start = 0;
    uint64_t base_count = 0;
    uint64_t ours_count = 0;
    uint64_t theirs_count = 0;
    uint64_t result_count = 0;
    bool from_ours = false;
    bool from_theirs = false;
    bool conflict = false;
};

// How a conflict is written into the merged text.
enum merge_marker_style : int32_t {
    merge_marker_empty_line = 0,  // "\n": the merge view shows the conflict itself
    merge_marker_single_line = 1, // "<<< conflict >>>\n"
    merge_marker_full = 2,        // ours, base and theirs between "<<<<<<< ours" ... ">>>>>>> theirs"
};

// Any three texts merge. The text is assigned; the regions are appended to the given vector. A
// conflict of style merge_marker_full whose side ends without a line feed gets one before the next
// marker, so that every marker stands on a line of its own.
void build_merge_text(substring base, substring ours, substring theirs, std::string& text,
                      std::vector<merge_region>& regions, int32_t style);

} // namespace ostrel
