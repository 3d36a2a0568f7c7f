// The history list's order: newest first, every commit above all of its parents. An incremental
// order for the chunks shown while loading, and the complete order once a walk has ended.
#pragma once

#include "corvane/operations/graph/commit_summary.h"

#include <cstdint>
#include <vector>

class commit_graph_ordering {
public:
    virtual ~commit_graph_ordering() = default;
    // The next commits of the order (possibly none); each call continues where the last stopped.
    virtual std::vector<commit_summary*> order() = 0;
};

// Emits what is reachable through loaded parents, newest first, never a commit twice. It stops
// after a commit with a parent still loading, so a chunk never shows a commit before its parent
// could be placed. Runs on the loading thread, between its loads.
// Marks the commits it emitted in their nodes (order_scratch) and clears them when destroyed, so
// only one such ordering may run over a graph at a time.
class commits_by_time_ordering final : public commit_graph_ordering {
public:
    // Only the loaded starting nodes take part.
    explicit commits_by_time_ordering(const std::vector<commit_summary*>& starts);
    ~commits_by_time_ordering() override;
    commits_by_time_ordering(const commits_by_time_ordering&) = delete;
    commits_by_time_ordering& operator=(const commits_by_time_ordering&) = delete;
    std::vector<commit_summary*> order() override;

private:
    std::vector<commit_summary*> starts_;
    std::vector<commit_summary*> heap_;
};

// Every commit reachable from the starts, each once, children before parents, ready commits
// newest first. Unloaded and failed nodes have no parents and time 0, so they come last among
// the commits that are ready with them. `expected`, when known, is about how many commits that
// is, so the lists are made at their size once. Counts in the nodes' order_scratch, left at zero.
std::vector<commit_summary*> order_commits_topologically(const std::vector<commit_summary*>& starts,
                                                         uint32_t expected = 0);
