// One 4096-byte node of the chunk tree.
#pragma once

#include "text/storage/records/layout_params.h"
#include "text/storage/tree/chunk.h"

#include <cstdint>
#include <vector>

// Each slot takes a chunk pointer and two bytes beside it: 393 fill the 4096 bytes.
inline constexpr uint32_t chunk_node_capacity = 393;
// Neighbours merge only up to one below the capacity.
inline constexpr uint32_t chunk_node_merge_limit = 392;

class TokenStorage;

struct chunk_node {
    chunk_node* prev = nullptr;
    chunk_node* next = nullptr;
    chunk_node* parent = nullptr;
    chunk_node* left = nullptr;
    chunk_node* right = nullptr;
    // 1 black, 0 red.
    uint32_t colour = 0;
    chunk* chunks[chunk_node_capacity];
    // Per slot, the chunk's code point count and whether it is a line break, kept beside the
    // pointers so that walks over positions and lines read the node instead of every chunk.
    uint8_t chunk_counts[chunk_node_capacity];
    uint8_t line_break_flags[chunk_node_capacity];
    uint32_t count = 0;
    std::vector<layout_record> layouts;
    TokenStorage* owner = nullptr;
    chunk_sums own;
    // Over both child subtrees, this node's own chunks excluded; valid while sums_dirty is clear.
    chunk_sums subtree;
    uint8_t layout_dirty = 0;
    uint8_t sums_dirty = 0;
    uint8_t descendant_layout_dirty = 0;
    uint8_t aggregates_dirty = 0;
};

struct chunk_cursor {
    chunk_node* node = nullptr;
    uint32_t index = 0;
    uint32_t offset = 0;

    bool operator==(const chunk_cursor&) const = default;
};
