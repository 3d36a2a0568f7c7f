// Walks that re-run the line accumulator over the nodes a view needs: those crossing a vertical
// band, or those holding a range of positions. Each node resumes from its kept start state, so
// what the walks place is what the node records and the position mapping computed.
#pragma once

#include "text/storage/model/line_layout.h"

#include <cstdint>
#include <limits>
#include <vector>

class TokenStorage;

// A sink that also learns which nodes and chunks the walk lays out.
class walk_sink : public layout_sink {
public:
    // Before the node's chunks: its characters [begin, end) and the y of its first line.
    virtual void node_entered(const line_layout&, int64_t /*begin*/, int64_t /*end*/) {}
    // Before a chunk is placed; index counts the chunks of its node from 0.
    virtual void chunk_entered(const line_layout&, const chunk&, uint32_t /*index*/) {}
    // Region-filtered walks only: the part [from, to) of a placed piece that region (an index
    // into the walk's list) covers, at x to right. A covered line feed spans its advance.
    virtual void covered(const line_layout&, size_t /*region*/, int64_t /*from*/, int64_t /*to*/,
                         double /*x*/, double /*right*/) {}
};

struct layout_band {
    double top = 0;
    double bottom = 0;
    // Pass nodes that one fold covers whole (one position wider at each end): nothing of them shows.
    bool skip_folded_nodes = false;
    // Position-sorted, non-overlapping regions: when given, only nodes where a pending region
    // starts are laid out, and the sink is told what each region covers.
    const std::vector<text_region>* regions = nullptr;
    // The columns shown, when the walk is for them: a node placing all its text on one row left or
    // right of them is passed, and an estimated node among them is refined first, so that what is
    // shown is measured. Without them estimated nodes are placed by their estimate.
    double left = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
};

// Lays out the nodes that meet [top, bottom) of layout index, in text order, each up to the chunk
// that starts the content of a visual line at or below bottom. Band y is as the storage's layout
// y: from the top of the first line, without the pad above.
void band_walk(TokenStorage& storage, int32_t index, layout_band band, walk_sink& sink);
// Lays out the nodes that hold positions of [from, to], stopping after the chunk reaching to. The
// chunks are placed whole; the sink keeps the part it wants.
void range_walk(TokenStorage& storage, int32_t index, int64_t from, int64_t to, walk_sink& sink);
