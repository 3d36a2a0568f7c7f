// What an undo group remembers of the buffer besides the text: the snippet mirrors and, per
// registered selection, its regions.
#pragma once

#include "text/buffer/buffer/snippet_mirror.h"
#include "text/buffer/regions/region_set.h"

#include <vector>

class TextBufferSelection;

struct selection_snapshot {
    const TextBufferSelection* selection = nullptr;
    region_set regions;
};

struct buffer_state {
    std::vector<snippet_mirror> mirrors;
    std::vector<selection_snapshot> selections;
};

// The same regions per selection, in the same order (the selections themselves not compared).
bool same_selection_regions(const buffer_state& x, const buffer_state& y);
bool operator==(const buffer_state& x, const buffer_state& y);
