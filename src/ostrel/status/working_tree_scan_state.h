// What the walk of one working-tree scan and its comparison of the tracked entries share: the
// scan's input and its list of changes.
#pragma once

#include "ostrel/io/file_system.h"
#include "ostrel/status/working_tree_scan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

struct index_entry;
struct path_attributes;

struct working_tree_scan_state {
    const working_tree_scan_input& input;
    std::vector<working_diff_entry>& result;
};

// Compares every tracked entry of stage 0 with the working tree and appends what differs: the
// entries the walk lists as it meets them, from their listing's stat (no stat of their own, and
// nothing kept for a later pass), then the rest, each from its own stat.
class tracked_comparison {
public:
    explicit tracked_comparison(working_tree_scan_state& state);
    ~tracked_comparison();
    tracked_comparison(const tracked_comparison&) = delete;
    tracked_comparison& operator=(const tracked_comparison&) = delete;

    // The entry in this slot of the index table, as the walk listed it.
    void compare_listed(uint32_t slot, const file_stat& stat);
    // Every entry the walk did not list: deleted, behind a link, or a submodule.
    void compare_the_rest();

private:
    struct parts;
    static bool compared(const index_entry& entry);
    void compare(const index_entry& entry, bool on_disk, const file_stat& stat);

    working_tree_scan_state& state_;
    std::unique_ptr<parts> parts_;
    std::vector<uint8_t> seen_; // per slot: listed by the walk
};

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
