// What an undo group remembers of the buffer besides the text: the snippet mirrors and, per
// registered selection, its regions, snippet fields and keyed regions.
#pragma once

#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_entry.h"
#include "text/buffer/selection/snippet_mirror.h"
#include "text/buffer/selection/snippet_points.h"

#include <memory>
#include <vector>

class TextBufferSelection;

// What a snapshot keeps of one keyed entry besides its regions.
struct keyed_entry_form {
    const atom* key = nullptr;
    const atom* scope = nullptr;
    const atom* icon = nullptr;
    std::shared_ptr<region_items> items;
    std::shared_ptr<region_annotations> annotations;
    int32_t flags = 0;
    // The entry's region set counter and how many of the snapshot's regions are its own.
    int32_t counter = 0;
    uint32_t region_count = 0;
};

using keyed_entry_forms = std::vector<keyed_entry_form>;

// A selection's keyed regions as undo keeps them: the entries' forms, which rarely change and so are
// shared by consecutive snapshots, and the regions of every entry in key order in one block. A
// snapshot is taken at every edit, so it costs one copy of the regions rather than an allocation
// per entry.
struct keyed_snapshot {
    std::shared_ptr<const keyed_entry_forms> forms;
    std::vector<text_region> regions;
};

// The entries snapshot_keeps, in key order. last holds the forms of the previous snapshot taken
// of the same selection: they are shared again while they match, else replaced.
keyed_snapshot snapshot_keyed_regions(const keyed_region_map& keyed,
                                      std::shared_ptr<const keyed_entry_forms>& last);
keyed_region_map restore_keyed_regions(const keyed_snapshot& snapshot);

struct selection_snapshot {
    const TextBufferSelection* selection = nullptr;
    // With the set's change counter.
    region_set regions;
    snippet_point_set points;
    snippet_field_set fields;
    region_set snippet_area;
    // Without the entries that views own (input client, scroll position, find, primary) and the
    // transient ones.
    keyed_snapshot keyed_regions;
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
