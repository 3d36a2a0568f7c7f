// Ancestry questions answered from what the commit graph has loaded, reading no object.
#pragma once

#include "corvane/operations/graph/commit_summary.h"
#include "corvane/operations/graph/node_table.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <vector>

class commit_graph;
class locked_graph;

enum reachability : int {
    reachable = 0,
    not_reachable = 1,
    reachability_unknown = 2, // a commit on the way, or a starting one, is not loaded (yet)
};

// Whether target is one of the from commits or an ancestor of one. Takes the graph's lock only
// to look up the from ids; any thread.
int reachable_from(const std::vector<ostrel::object_id>& from, const ostrel::object_id& target,
                   commit_graph& graph);
// The same inside a step that holds the graph's lock already.
int reachable_from(const std::vector<ostrel::object_id>& from, const ostrel::object_id& target,
                   const locked_graph& graph);

// Menus ask whether branches are ancestors of HEAD as they open; in a long history each question
// walks it. A commit's ancestry never changes, so a definite answer holds for as long as the
// starting commit and the graph do; an unknown one (something not loaded yet) is asked again.
// Kept per snapshot by its owner, which clears it when a new one arrives. One thread.
//
// The walks' marks stay between walks too (clear keeps them): a far branch's walk marks the whole
// history, and zeroing a fresh table for each walk was most of its time. They hold addresses of the
// last graph walked, whose nodes live as long as it does; the graph must outlive the cache.
class reachability_cache {
public:
    int reachable_from(const ostrel::object_id& from, const ostrel::object_id& target, commit_graph& graph);
    void clear() { answers_.clear(); }

private:
    struct answer {
        ostrel::object_id from;
        ostrel::object_id target;
        const commit_graph* graph;
        int reachability;
    };
    std::vector<answer> answers_;
    // A node is marked in the current walk when its value is the walk's number.
    const commit_graph* marked_graph_ = nullptr;
    node_map<uint32_t> marks_;
    uint32_t walk_ = 0;
    std::vector<commit_summary*> queue_;
};

struct ahead_behind {
    commit_summary* first = nullptr;
    commit_summary* second = nullptr;
    uint64_t ahead = 0;  // reachable from first only
    uint64_t behind = 0; // reachable from second only
};

// Paints both sides down to their common ancestors, newest first. Relies on parents being older
// than their children: where a commit time runs backwards the counts are what the painting
// reached. first and second are two different nodes of one graph; any thread, no lock needed.
ahead_behind count_ahead_behind(commit_summary* first, commit_summary* second);
