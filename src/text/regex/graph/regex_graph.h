// The priority-ordered state graph a syntax tree is built into before emission.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class memory_arena;
struct regex_node;
struct regex_state;

enum class regex_edge_kind : uint32_t {
    literal,            // value: code point
    any,                //
    any_but_newline,    //
    set,                // value: set hash
    epsilon,            // value: pattern id; gone after remove_epsilons
    assertion,          // value: assertion word
    lookahead,          // value: the body's start state (a regex_state pointer)
    negative_lookahead, // value: the body's start state
    save,               // value: capture slot
    accept,             // value: pattern id; target: the accepting state
};

// An earlier edge of a state is the preferred alternative.
struct regex_edge {
    regex_edge_kind kind;
    uint64_t value;
    regex_state* target;
    bool operator==(const regex_edge&) const = default;
};

// Lives in an arena; its edge list is heap memory that the owning graph releases.
struct regex_state {
    uint32_t id;
    bool accepting;
    std::vector<regex_edge> edges;
};

// Bounds on what one pattern may build; past them the compile fails with "Pattern too large".
inline constexpr size_t max_graph_states = 100000;
inline constexpr size_t max_graph_edges = 1000000;
// Child depth the builder reaches at most (a sequence of n items reaches n - 1).
inline constexpr uint32_t max_graph_depth = 1023;

// The states of one graph in creation order. States stay in their arena; the edge lists are freed
// with the graph (or by release_edges).
struct regex_graph {
    std::vector<regex_state*> states;
    regex_state* start = nullptr;
    regex_state* accepting = nullptr;

    regex_graph() = default;
    regex_graph(const regex_graph&) = delete;
    regex_graph& operator=(const regex_graph&) = delete;
    ~regex_graph() { release_edges(); }

    void release_edges();
};

inline regex_state* lookahead_start(const regex_edge& edge) {
    return reinterpret_cast<regex_state*>(static_cast<uintptr_t>(edge.value));
}

// One parsed pattern's graph for pattern sets: the tree it came from and where its accept edges
// are, so that a combined graph can write the pattern's id into them.
struct pattern_graph {
    const regex_node* tree = nullptr;
    regex_graph graph;
    // (state, edge index) of every accept edge.
    std::vector<std::pair<regex_state*, uint32_t>> accept_edges;
};
