// The scope selector language: parsing into an expression tree and scoring paths with it.
#pragma once

#include "text/scopes/selectors/scope_atoms.h"

#include <cstdint>

class memory_arena;

enum class selector_node_kind : uint8_t { path, and_, or_, minus, all, none };

// A selector nested deeper than this is a parse error, so that neither parsing nor matching can
// run out of stack on a hostile package's selector.
inline constexpr uint32_t scope_selector_depth_limit = 1000;

// Lives in its parser's arena.
struct scope_selector_node {
    selector_node_kind kind = selector_node_kind::none;
    // Levels of nodes from this one down, itself included.
    uint32_t height = 1;
    const scope_selector_node* left = nullptr;
    const scope_selector_node* right = nullptr;
    // For path nodes: one selector term.
    uint64_t atom_count = 0;
    const uint64_t* atoms = nullptr;

    uint64_t match(scope_atoms path) const;
    uint64_t match_text(substring path, const atom_table& table) const;
};

// 0 when the term does not match; grows with the depth and length of what matched. Saturates
// instead of wrapping, so deep matches never reorder rules.
uint64_t score_scope_path(const uint64_t* term, uint64_t term_count, scope_atoms path);

// Never fails: a selector with an error is a none node, and the message (a constant string) goes
// through error when it is given. The text ends at its end or at a NUL byte.
const scope_selector_node* parse_scope_selector(substring text, memory_arena& nodes, atom_table& atoms,
                                                const char** error = nullptr);

// Parses selector into a temporary table for one match.
uint64_t match_scope_selector_text(substring selector, substring path);
