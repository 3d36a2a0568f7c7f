// Building a syntax tree into a graph: construction, epsilon removal and neighbour merging.
#pragma once

#include "text/regex/graph/regex_graph.h"

#include <string>

// The tree's graph, without epsilon edges and with equal neighbours merged, ready for emission.
// False on failure with the reason in error (when given): "Pattern nested too deeply" past the
// depth limits, "Pattern too large" past the size limits.
bool compile_graph(const regex_node* tree, memory_arena& arena, regex_graph& graph, std::string* error);

// The same build into a pattern set's entry; on failure the entry keeps no states.
bool build_pattern_graph(pattern_graph& entry, const regex_node* tree, memory_arena& arena,
                         std::string* error);

// Replaces each state's edges by the non-epsilon steps reachable from it, in priority order.
bool remove_epsilons(regex_graph& graph, std::string* error);
// A state whose edges and accepting flag equal its predecessor's takes the predecessor's id.
void merge_neighbours(regex_graph& graph);
