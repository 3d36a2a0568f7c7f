// What the two passes of one working-tree scan share: the walk's stats of the index entries it
// met, by slot of the slot table in use, and the scan's input that both passes read.
#pragma once

#include "ostrel/io/file_system.h"
#include "ostrel/status/working_tree_scan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct index_entry;
struct path_attributes;

struct working_tree_scan_state {
    const working_tree_scan_input& input;
    // stats[0] is all zero, so that a zero in `seen` means "not met by the walk".
    std::vector<file_stat> stats;
    // One cell per slot of the index: the position in `stats` of what the walk listed for it.
    std::vector<uint32_t> seen;
    std::vector<working_diff_entry>& result;
};

// Compares every tracked entry of stage 0 with the working tree and appends what differs.
void compare_index_with_working_tree(working_tree_scan_state& state);

// Fills the working-tree half of the conflicted paths' records.
void complete_unmerged_files(working_tree_scan_state& state);

// The attributes of a path relative to the work tree, lower-cased first when ignore_case.
path_attributes attributes_of(const attribute_store& attributes, substring path, bool ignore_case);

// ASCII lower case, as the folded index table and case-insensitive patterns expect.
void append_lower_case(std::string& out, substring text);

// A path present in the work tree, as the change records of both passes describe it: encodings,
// times, stat digest, kind and line-ending attributes; the index side (old id, old mode and its
// encoding) is left to the caller.
working_diff_entry present_file_change(std::string path, const path_attributes& attributes,
                                       const file_stat& stat, uint32_t kind);

// The kind a listing or a stat reports, with a link to a directory counted as a link: the scan
// never follows links, as git does not.
uint32_t working_kind_of(const file_stat& stat);

} // namespace ostrel
