// Walks that re-run the line accumulator over the nodes a view needs: those crossing a vertical
// band, or those holding a range of positions. Each node resumes from its kept start state, so
// what the walks place is what the node records and the position mapping computed.
#pragma once

#include "text/storage/layout/line_layout.h"

#include <cstdint>

class TokenStorage;

// A sink that also learns which nodes the walk lays out.
class walk_sink : public layout_sink {
public:
    // Before the node's chunks: its characters [begin, end) and the y of its first line.
    virtual void node_entered(const line_layout&, int64_t /*begin*/, int64_t /*end*/) {}
};

struct layout_band {
    double top = 0;
    double bottom = 0;
    // Pass nodes that one fold covers whole (one position wider at each end): nothing of them shows.
    bool skip_folded_nodes = false;
};

// Lays out the nodes that meet [top, bottom) of layout index, in text order. Band y is as the
// storage's layout y: from the top of the first line, without the pad above.
void band_walk(TokenStorage& storage, int32_t index, layout_band band, walk_sink& sink);
// Lays out the nodes that hold positions of [from, to], stopping after the chunk reaching to. The
// chunks are placed whole; the sink keeps the part it wants.
void range_walk(TokenStorage& storage, int32_t index, int64_t from, int64_t to, walk_sink& sink);
