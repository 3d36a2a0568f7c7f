// Program code from epsilon-free graphs: dispatch tables, forks in priority order and shared
// states reached by jumps.
#pragma once

#include <string>
#include <vector>

class char_set_table;
class memory_arena;
class regex_context;
struct fast_regex;
struct regex_graph;
struct regex_node;

// States deeper than this below the start fail the emission.
inline constexpr uint32_t max_emit_depth = 1023;

// Emits the finished graph's code from its start state into target's program (sets go to its set
// list). False with "Pattern nested too deeply" or "Pattern too large" in error (when given); the
// program is then unusable.
bool emit_graph(const regex_graph& graph, const char_set_table& table, fast_regex& target,
                std::string* error);

// The whole single-pattern path: build the tree's graph in arena, then emit it.
bool compile_graph(const regex_node* tree, const char_set_table& table, memory_arena& arena,
                   fast_regex& target, std::string* error);

// One program trying the cached graphs of every listed tree at once (null entries and trees
// without a graph are skipped); an earlier tree has priority. Each match reports the tree's
// pattern id. The cached graphs stay usable for other combinations.
bool combine_pattern_graphs(regex_context& context, const std::vector<const regex_node*>& trees,
                            fast_regex& target);
