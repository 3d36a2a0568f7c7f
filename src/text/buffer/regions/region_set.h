// The sorted, merged set of regions the text engine passes around: selections, folds, keyed
// regions, snippet fields, and the regions commands compute.
#pragma once

#include "text/storage/records/text_region.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Invariant kept by region_set_add: sorted; no two regions share interior; a caret never lies
// inside or on an end of another region; two non-empty regions may touch and stay apart.
// counter moves with every change, so holders of derived data can tell when to recompute.
struct region_set {
    std::vector<text_region> regions;
    int32_t counter = 0;

    size_t size() const { return regions.size(); }
    bool empty() const { return regions.empty(); }
    const text_region& operator[](size_t i) const { return regions[i]; }
};

// Write access to the elements; counts as a change.
std::vector<text_region>& region_set_elements(region_set& s);

region_set region_set_from_region(const text_region& r);
region_set region_set_from_vector(const std::vector<text_region>& v);
// Merges r with every region it shares interior with (a caret: touches); the merged region keeps
// r's orientation and has xpos -1.
void region_set_add(region_set& s, text_region r);
void region_set_add_all(region_set& s, const std::vector<text_region>& v);
// Appends without merging; the caller keeps the order.
void region_set_push_back(region_set& s, const text_region& r);
// Removes r's extent. split: a region strictly around r becomes two (else nothing changes);
// add_caret: a region wholly removed leaves a caret at r's end when nothing follows up to it.
void region_set_subtract(region_set& s, const text_region& r, bool split, bool add_caret);

// Edit adjustments; they leave the counter alone. len characters inserted at pos: text at a
// region's begin pushes it along, text at its end stays outside; a caret at pos moves unless stay.
void region_set_adjust_insert(region_set& s, int64_t pos, int64_t len, bool stay, bool clear_xpos);
// The same as region_set_adjust_insert at each of positions (ascending, distinct), the last first.
void region_set_adjust_inserts(region_set& s, const std::vector<int64_t>& positions, int64_t len, bool stay,
                               bool clear_xpos);
// The characters of erased removed; regions that collapse onto their predecessor are dropped.
void region_set_adjust_erase(region_set& s, const text_region& erased, bool clear_xpos);

void region_set_remove_empty(region_set& s);
// Drops each region equal (a and b) to the one before it.
void region_set_remove_duplicates(region_set& s);
void region_set_clamp(region_set& s, int64_t lo, int64_t hi);

bool region_set_find_containing(const region_set& s, const text_region& r);
bool region_set_any_touching(const region_set& s, const text_region& r);
// v sorted by position: how many of its regions touch some region of s. bits, when given, gets one
// entry per region of v.
size_t region_set_count_touching(const region_set& s, const std::vector<text_region>& v,
                                 std::vector<bool>* bits);
// Index of the first region whose begin is at or after pos (size() when none).
size_t region_set_lower_bound(const region_set& s, int64_t pos);
// The same region handed out for writing (null when none); counts as a change.
text_region* region_set_mutable_lower_bound(region_set& s, int64_t pos);
// Index of the first region whose end is after pos (size() when none).
size_t region_set_first_ending_after(const region_set& s, int64_t pos);
// Erases the regions [first, last).
void region_set_erase(region_set& s, size_t first, size_t last);
// Removes every region that region_intersects r, appending each to out when given. Counter untouched.
void region_set_remove_intersecting(region_set& s, const text_region& r, std::vector<text_region>* out);
// New regions are (0, 0) with xpos -1.
void region_set_resize(std::vector<text_region>& v, size_t n);
region_set region_set_copy(const region_set& s);
// Same a and b pairwise; xpos and counters are ignored.
bool region_set_equal(const region_set& s, const region_set& t);
