// A tab's commit graph lent to work on another thread, such as the commit-editing operations that
// git commands carry: it reads the graph only through a locked_graph. The graph's owner keeps the
// graph for as long as the work that holds a handle to it.
#pragma once

#include "corvane/operations/graph/locked_graph.h"

class graph_handle {
public:
    graph_handle() = default;
    explicit graph_handle(commit_graph& graph) : graph_(&graph) {}

    // False when the handle lends no graph.
    explicit operator bool() const { return graph_ != nullptr; }
    // The graph under its lock until the result ends; only on a handle that lends one.
    locked_graph lock() const { return locked_graph(*graph_); }

    // The same graph.
    bool operator==(const graph_handle&) const = default;

private:
    commit_graph* graph_ = nullptr;
};
