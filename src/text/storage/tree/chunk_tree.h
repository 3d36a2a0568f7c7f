// The chunk tree: a red-black tree of chunk nodes in text order, chained prev/next, with own and
// lazily summed subtree counts. It holds chunk pointers only; chunks belong to their storage.
#pragma once

#include "text/storage/tree/chunk_node.h"

#include <cstddef>
#include <cstdint>

class chunk_tree {
public:
    // layouts gives new nodes one unknown record per registered layout.
    chunk_tree(TokenStorage* owner, const layout_registry* layouts);
    chunk_tree(const chunk_tree&) = delete;
    chunk_tree& operator=(const chunk_tree&) = delete;
    ~chunk_tree();

    // Frees every node and starts again with one empty node.
    void reset();

    // Inserts before the chunk at cursor (at the end for the end cursor).
    void insert_chunks(chunk_cursor at, chunk* const* chunks, size_t count);
    // Removes [from, to); returns the cursor of the chunk now following the removed ones.
    chunk_cursor erase_chunks(chunk_cursor from, chunk_cursor to);

    chunk_node* root() const { return root_; }
    chunk_node* first() const { return first_; }
    chunk_node* last() const { return last_; }
    chunk_node* hint() const { return hint_; }
    chunk_cursor begin_cursor() const { return {first_, 0, 0}; }
    chunk_cursor end_cursor() const { return {last_, last_->count, 0}; }
    bool is_end(chunk_cursor c) const { return c.node == last_ && c.index == last_->count; }

    // Totals over the whole tree.
    chunk_sums totals();
    // Kept as the slots change, so that asking between edits does not sum the changed paths.
    int64_t size() const { return characters_; }
    int64_t line_count() { return totals().line_breaks + 1; }
    // Own plus subtree sums of a node (null: zero).
    chunk_sums node_total(chunk_node* node);
    // Cursor of a character position in 0 ... size (offset within the chunk).
    chunk_cursor descend(int64_t position);
    // Code points of the chunks in slots [from, to) of a node.
    static int64_t slot_characters(const chunk_node* node, uint32_t from, uint32_t to);
    // The cursor of an offset within a node's characters, as descend finds it.
    static chunk_cursor cursor_in_node(chunk_node* node, int64_t offset);

    // A node and the position of its first character, good until the tree next changes: a run of
    // edits at nearby places (typing at many carets, the last first) walks from the node of the
    // one before along the chain instead of descending from the root.
    void set_walk_hint(chunk_node* node, int64_t start) {
        walk_node_ = node;
        walk_start_ = start;
    }
    // descend's cursor for a position before the end, walking a few nodes from the hint; false
    // without a hint or when the position lies farther.
    bool walk_to(int64_t position, chunk_cursor& out);
    // The start of the node when it is the hint's node, else -1.
    int64_t hinted_start(const chunk_node* node) const {
        return node && node == walk_node_ ? walk_start_ : -1;
    }

    // Node primitives.
    void insert_slots(chunk_node* node, uint32_t slot, chunk* const* chunks, size_t count);
    void erase_slots(chunk_node* node, uint32_t from, uint32_t to);
    // erase_slots of the one slot and insert_slots of the chunks there, the tail moved once; the
    // node must have room for them.
    void replace_slot(chunk_node* node, uint32_t slot, chunk* const* chunks, size_t count);
    // Inserts a new empty node before before, or at the end when before is null.
    chunk_node* insert_node_before(chunk_node* before);
    // Returns the removed node's next node.
    chunk_node* remove_node(chunk_node* node);
    void merge_around(chunk_node* node, chunk_node* stop);
    // The node must be laid out again; its ancestors learn that a descendant must.
    void mark_layout_dirty(chunk_node* node);

    // Sequential stepping over chunks.
    chunk_cursor next_chunk(chunk_cursor c) const;
    chunk_cursor prev_chunk(chunk_cursor c) const;
    chunk_cursor next_text_chunk(chunk_cursor c) const;
    chunk_cursor prev_text_chunk(chunk_cursor c) const;
    bool is_begin(chunk_cursor c) const { return c.node == first_ && c.index == 0; }
    chunk* chunk_at(chunk_cursor c) const {
        return c.index < c.node->count ? c.node->chunks[c.index] : nullptr;
    }

private:
    chunk_node* make_node();
    void free_node(chunk_node* node);
    void update_sums(chunk_node* node);
    void mark_sums_up(chunk_node* node);
    void mark_link_changed(chunk_node* node);
    void rotate_left(chunk_node* x);
    void rotate_right(chunk_node* x);
    void insert_fixup(chunk_node* z);
    void transplant(chunk_node* u, chunk_node* v);
    void erase_fixup(chunk_node* x, chunk_node* parent);

    TokenStorage* owner_;
    const layout_registry* layouts_;
    chunk_node* root_ = nullptr;
    chunk_node* first_ = nullptr;
    chunk_node* last_ = nullptr;
    chunk_node* hint_ = nullptr;
    chunk_node* walk_node_ = nullptr;
    int64_t walk_start_ = 0;
    // Code points in every node's own chunks.
    int64_t characters_ = 0;
};

// Character position of a node's first character.
int64_t chunk_tree_offset(chunk_tree& tree, chunk_node* node);
