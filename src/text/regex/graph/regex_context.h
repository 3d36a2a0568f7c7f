// What parsing and graph building allocate: the arena, the set table, the parse cache of trees by
// pattern text and the graph cache of pattern graphs by tree.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/open_hash_table.h"
#include "text/regex/graph/regex_graph.h"
#include "text/regex/sets/char_set_table.h"

#include <cstdint>
#include <memory>

class mutex;
struct regex_node;

// A parse is known by its text, end flags, capture limit and, in a set compile, which of the
// equal patterns of the list it is (0 for single patterns).
struct parse_cache_key {
    substring text;
    uint32_t end_flags = 0;
    uint32_t capture_limit = 0;
    int32_t occurrence = 0;
};

struct parse_cache_key_traits {
    static uint64_t hash(const parse_cache_key& key) { return substring_hash(key.text); }
    static bool equal(const parse_cache_key& a, const parse_cache_key& b) {
        return a.text == b.text && a.end_flags == b.end_flags && a.capture_limit == b.capture_limit &&
               a.occurrence == b.occurrence;
    }
    static parse_cache_key make_key(const parse_cache_key& key) { return key; }
};

// tree is null for a pattern of a set compile that did not parse or whose graph failed.
struct parsed_regex {
    regex_node* tree = nullptr;
    uint32_t capture_count = 0;
};

// Entries are never erased: the cache only grows with its context.
using parse_cache = removable_hash_table<parse_cache_key, parsed_regex, parse_cache_key_traits>;

struct tree_key_traits {
    static uint64_t hash(const regex_node* tree) { return reinterpret_cast<uintptr_t>(tree); }
    static bool equal(const regex_node* a, const regex_node* b) { return a == b; }
    static const regex_node* make_key(const regex_node* tree) { return tree; }
};

using graph_cache = removable_hash_table<const regex_node*, std::unique_ptr<pattern_graph>, tree_key_traits>;

// Not safe for two compiles at once; searches never touch a context.
class regex_context {
public:
    regex_context() = default;
    regex_context(const regex_context&) = delete;
    regex_context& operator=(const regex_context&) = delete;

    // Destroyed in reverse: graphs, parses, sets, then the arena that holds trees and states.
    memory_arena arena{4096, 4096};
    char_set_table sets;
    parse_cache parses;
    graph_cache graphs;

    // The tree's cached graph (with a start state), or null.
    const pattern_graph* find_graph(const regex_node* tree) const;
    pattern_graph* find_graph(const regex_node* tree);
    // Builds the tree's graph into the cache unless it is there; false when the build fails.
    bool build_graph_for(const regex_node* tree);
};

// The process-wide context of single-pattern compiles, and the lock every user of it holds.
regex_context& global_regex_context();
mutex& global_regex_mutex();
