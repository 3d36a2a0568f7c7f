// What an undo group remembers of the buffer besides the text: the snippet mirrors and, per
// registered selection, its regions, snippet fields and keyed regions.
#pragma once

#include "text/buffer/buffer/snippet_mirror.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_entry.h"
#include "text/buffer/selection/snippet_points.h"

#include <vector>

class TextBufferSelection;

struct selection_snapshot {
    const TextBufferSelection* selection = nullptr;
    // With the set's change counter.
    region_set regions;
    snippet_point_set points;
    snippet_field_set fields;
    region_set snippet_area;
    // Without the entries that views own (input client, scroll position, find, primary) and the
    // transient ones.
    keyed_region_map keyed_regions;
};

struct buffer_state {
    std::vector<snippet_mirror> mirrors;
    std::vector<selection_snapshot> selections;
};

// The same regions per selection, in the same order (the selections themselves not compared).
bool same_selection_regions(const buffer_state& x, const buffer_state& y);
// Equal in every part: mirrors, and per selection its identity, regions, points, fields, field
// regions and keyed regions.
bool operator==(const buffer_state& x, const buffer_state& y);
// Whether a keyed entry goes into a snapshot.
bool snapshot_keeps(const atom* key, const region_entry& entry);
