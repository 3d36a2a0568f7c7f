// Commit graphs built directly in tests: commits named by small numbers, with the parents and
// times given, filled the way the loader fills them.
#pragma once

#include "corvane/operations/graph/commit_graph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The id whose last four bytes hold n (big-endian) and whose first byte is spread, so that the
// table hash differs.
ostrel::object_id numbered_id(uint32_t n);

class graph_builder {
public:
    explicit graph_builder(commit_graph& graph) : graph_(graph) {}

    // Loads commit n with the parents (numbers) at the given time in seconds.
    commit_summary* commit(uint32_t n, const std::vector<uint32_t>& parents, int64_t seconds);
    // Node n as the graph has it, created unloaded when missing.
    commit_summary* node(uint32_t n);
    // The numbers of the nodes, for readable failures.
    std::vector<uint32_t> numbers(const std::vector<commit_summary*>& nodes) const;

private:
    commit_graph& graph_;
};

} // namespace test_support
