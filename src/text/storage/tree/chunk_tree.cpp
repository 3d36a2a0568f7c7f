// Node primitives, red-black balancing, lazy sums and the chunk-level insert and erase.
#include "text/storage/tree/chunk_tree.h"

#include <algorithm>
#include <cstring>

// Keeps the chunks in nodes that are at once a red-black tree and a linked list in text order. The
// slot functions change one node's arrays and own sums and mark its ancestors stale; update_sums
// recomputes child totals only when a lookup needs them. insert_chunks and erase_chunks combine
// slot changes with adding, merging and removing nodes, which rebalance the tree. Lookups descend
// from the root or walk from a remembered node, which is forgotten whenever slots or nodes change.
// Chunks are only pointed at, so freeing a node leaves them alone.
static_assert(sizeof(chunk_node) <= 4096, "a node is one 4096-byte block");

namespace {

// std::popcount is a library call on the baseline instruction set, and every edit asks for it.
int32_t count_bits(uint16_t bits) {
    uint32_t v = bits;
    // Each pair of bits becomes its own count, then fours and bytes are summed. For binary 1011
    // the pairs hold 2 and 1, and the next step makes 3.
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    // The two byte counts make at most 16, which five bits hold; the mask drops what the upper
    // byte leaves behind.
    return int32_t((v + (v >> 8)) & 0x1Fu);
}

} // namespace

// Adding and removing a chunk both call this, so the sums stay exact only if the code points and
// misspellings do not change while the chunk is in a node.
chunk_sums chunk_contribution(const chunk& c) {
    chunk_sums sums;
    sums.characters = c.count;
    // utf8_units and utf16_units as sums of comparisons, which every edit pays for per code point.
    const char32_t* p = c.characters();
    // U+20AC counts in the first two and gives 3 UTF-8 bytes and 1 UTF-16 unit; U+1F600 counts in
    // all three and gives 4 and 2.
    uint32_t beyond_ascii = 0;
    uint32_t beyond_two_bytes = 0;
    uint32_t supplementary = 0;
    for (uint32_t i = 0; i < c.count; ++i) {
        beyond_ascii += p[i] > 127;
        beyond_two_bytes += p[i] >= 2048;
        supplementary += p[i] >= 0x10000 && p[i] <= 0x10FFFF;
    }
    sums.utf8 = c.count + beyond_ascii + beyond_two_bytes + supplementary;
    sums.utf16 = c.count + supplementary;
    sums.line_breaks = c.is_line_break() ? 1 : 0;
    sums.misspellings = count_bits(c.misspellings);
    return sums;
}

namespace {

// A missing child counts as black, so the fixups can ask about null links.
bool is_red(const chunk_node* n) {
    return n && n->colour == 0;
}

// Walks over positions sum a node's one-byte chunk counts eight at a time: pairs of bytes first, so
// that no 16-bit lane of the word can overflow (eight counts make at most 2040).
int64_t sum_of_eight(const uint8_t* counts) {
    uint64_t x;
    std::memcpy(&x, counts, sizeof x);
    x = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
    // The multiplication adds the four lanes into the top one, and the shift brings it down. Eight
    // counts of 3 give lanes of 6 and a result of 24; byte order does not matter to a sum.
    return int64_t((x * 0x0001000100010001ull) >> 48);
}

} // namespace

chunk_tree::chunk_tree(TokenStorage* owner, const layout_registry* layouts)
    : owner_(owner), layouts_(layouts) {
    reset();
}

chunk_tree::~chunk_tree() {
    for (chunk_node* n = first_; n;) {
        chunk_node* next = n->next;
        free_node(n);
        n = next;
    }
}

void chunk_tree::reset() {
    walk_node_ = nullptr;
    for (chunk_node* n = first_; n;) {
        chunk_node* next = n->next;
        free_node(n);
        n = next;
    }
    // An empty tree still has one empty node, so root, ends and hint are not null after a reset.
    root_ = first_ = last_ = hint_ = make_node();
    root_->colour = 1;
    characters_ = 0;
}

chunk_node* chunk_tree::make_node() {
    auto* node = new chunk_node;
    node->owner = owner_;
    // Nothing is laid out yet; its ancestors learn it when it is linked in.
    node->layout_dirty = 1;
    // One record per registered layout, in registry order, so that a layout's index finds its
    // record in the node.
    if (layouts_) {
        node->layouts.reserve(layouts_->layouts.size());
        for (const layout_params& params : layouts_->layouts)
            node->layouts.push_back(unknown_layout_record(params));
    }
    return node;
}

void chunk_tree::free_node(chunk_node* node) {
    delete node;
}

void chunk_tree::update_sums(chunk_node* node) {
    // A clear flag vouches for the whole subtree, so the recursion visits only stale branches.
    if (!node->sums_dirty)
        return;
    chunk_sums sums;
    for (chunk_node* child : {node->left, node->right}) {
        if (!child)
            continue;
        update_sums(child);
        // The child's own chunks are added separately because its subtree sums leave them out.
        sums.add(child->own);
        sums.add(child->subtree);
    }
    node->subtree = sums;
    node->sums_dirty = 0;
}

chunk_sums chunk_tree::node_total(chunk_node* node) {
    if (!node)
        return {};
    update_sums(node);
    chunk_sums sums = node->own;
    sums.add(node->subtree);
    return sums;
}

chunk_sums chunk_tree::totals() {
    return node_total(root_);
}

// Starts at the parent, since a node's subtree sums do not include its own chunks. It may stop at
// the first stale ancestor because a stale node's ancestors are stale as well; code that sets or
// clears the flag must keep that so.
void chunk_tree::mark_sums_up(chunk_node* node) {
    for (chunk_node* p = node->parent; p && !p->sums_dirty; p = p->parent)
        p->sums_dirty = 1;
}

// For a node whose children changed. Its own flags are set without a test, and each kind then
// climbs separately, because one may already be set higher up where another is not.
void chunk_tree::mark_link_changed(chunk_node* node) {
    node->sums_dirty = 1;
    node->descendant_layout_dirty = 1;
    node->aggregates_dirty = 1;
    mark_sums_up(node);
    for (chunk_node* p = node->parent; p && !p->descendant_layout_dirty; p = p->parent)
        p->descendant_layout_dirty = 1;
    for (chunk_node* p = node->parent; p && !p->aggregates_dirty; p = p->parent)
        p->aggregates_dirty = 1;
}

static void mark_layout(chunk_node* node) {
    const bool was = node->layout_dirty;
    node->layout_dirty = 1;
    // A node already dirty has told its ancestors, except a new one, whose parent is marked when
    // it is linked in.
    if (was)
        return;
    for (chunk_node* p = node->parent; p && !p->descendant_layout_dirty; p = p->parent)
        p->descendant_layout_dirty = 1;
}

void chunk_tree::mark_layout_dirty(chunk_node* node) {
    mark_layout(node);
}

// The caller makes sure that the node has room for count more slots; nothing here checks it. The
// three arrays shift together, as each slot is described by all of them.
void chunk_tree::insert_slots(chunk_node* node, uint32_t slot, chunk* const* chunks, size_t count) {
    if (count == 0)
        return;
    walk_node_ = nullptr;
    const size_t tail = node->count - slot;
    std::memmove(node->chunks + slot + count, node->chunks + slot, tail * sizeof(chunk*));
    std::memmove(node->chunk_counts + slot + count, node->chunk_counts + slot, tail);
    std::memmove(node->line_break_flags + slot + count, node->line_break_flags + slot, tail);
    std::memcpy(node->chunks + slot, chunks, count * sizeof(chunk*));
    const int64_t before = node->own.characters;
    for (size_t i = 0; i < count; ++i) {
        node->own.add(chunk_contribution(*chunks[i]));
        node->chunk_counts[slot + i] = chunks[i]->count;
        node->line_break_flags[slot + i] = chunks[i]->is_line_break() ? 1 : 0;
    }
    node->count += uint32_t(count);
    // The total moves by the difference, so chunks copied to another node count twice until the
    // source drops them.
    characters_ += node->own.characters - before;
    mark_sums_up(node);
    mark_layout(node);
}

void chunk_tree::replace_slot(chunk_node* node, uint32_t slot, chunk* const* chunks, size_t count) {
    if (count == 0) {
        erase_slots(node, slot, slot + 1);
        return;
    }
    walk_node_ = nullptr;
    const int64_t before = node->own.characters;
    // The old chunk leaves the sums before its pointer is overwritten.
    node->own.subtract(chunk_contribution(*node->chunks[slot]));
    const size_t tail = node->count - slot - 1;
    // The tail lands behind the new chunks. Putting 3 chunks in slot 2 of 5 moves slots 3 and 4 to
    // 5 and 6, and the count becomes 7.
    const size_t to = slot + count;
    std::memmove(node->chunks + to, node->chunks + slot + 1, tail * sizeof(chunk*));
    std::memmove(node->chunk_counts + to, node->chunk_counts + slot + 1, tail);
    std::memmove(node->line_break_flags + to, node->line_break_flags + slot + 1, tail);
    std::memcpy(node->chunks + slot, chunks, count * sizeof(chunk*));
    for (size_t i = 0; i < count; ++i) {
        node->own.add(chunk_contribution(*chunks[i]));
        node->chunk_counts[slot + i] = chunks[i]->count;
        node->line_break_flags[slot + i] = chunks[i]->is_line_break() ? 1 : 0;
    }
    node->count += uint32_t(count) - 1;
    characters_ += node->own.characters - before;
    mark_sums_up(node);
    mark_layout(node);
}

void chunk_tree::erase_slots(chunk_node* node, uint32_t from, uint32_t to) {
    if (from >= to)
        return;
    walk_node_ = nullptr;
    const int64_t before = node->own.characters;
    // The chunks are read here for the last time, so they must still be alive when their slots are
    // erased.
    for (uint32_t i = from; i < to; ++i)
        node->own.subtract(chunk_contribution(*node->chunks[i]));
    characters_ -= before - node->own.characters;
    const size_t tail = node->count - to;
    std::memmove(node->chunks + from, node->chunks + to, tail * sizeof(chunk*));
    std::memmove(node->chunk_counts + from, node->chunk_counts + to, tail);
    std::memmove(node->line_break_flags + from, node->line_break_flags + to, tail);
    // This can leave the node empty; the caller then refills or removes it.
    node->count -= to - from;
    mark_sums_up(node);
    mark_layout(node);
}

// Lifts x's right child above x. Text order and the linked list stay as they are; only child links
// and the sums built on them change.
void chunk_tree::rotate_left(chunk_node* x) {
    chunk_node* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
    // x now lies below y, and both have a different set of children, so their cached totals no
    // longer hold.
    mark_link_changed(x);
    mark_link_changed(y);
}

void chunk_tree::rotate_right(chunk_node* x) {
    chunk_node* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
    mark_link_changed(x);
    mark_link_changed(y);
}

// A new node is red, which leaves black heights alone but may put it under a red parent. The
// grandparent exists then, because a red parent cannot be the root.
void chunk_tree::insert_fixup(chunk_node* z) {
    while (is_red(z->parent)) {
        chunk_node* p = z->parent;
        chunk_node* g = p->parent;
        if (p == g->left) {
            chunk_node* uncle = g->right;
            if (is_red(uncle)) {
                // With a red uncle recolouring is enough, and the possible conflict moves two
                // levels up.
                p->colour = uncle->colour = 1;
                g->colour = 0;
                z = g;
                continue;
            }
            // An inner grandchild is first turned to the outside, so that the one rotation at the
            // grandparent settles it.
            if (z == p->right) {
                z = p;
                rotate_left(z);
                p = z->parent;
            }
            p->colour = 1;
            g->colour = 0;
            rotate_right(g);
        } else {
            chunk_node* uncle = g->left;
            if (is_red(uncle)) {
                p->colour = uncle->colour = 1;
                g->colour = 0;
                z = g;
                continue;
            }
            if (z == p->left) {
                z = p;
                rotate_right(z);
                p = z->parent;
            }
            p->colour = 1;
            g->colour = 0;
            rotate_left(g);
        }
    }
    root_->colour = 1;
}

// A null argument appends at the end. The new node is empty and the caller has to fill it.
chunk_node* chunk_tree::insert_node_before(chunk_node* before) {
    walk_node_ = nullptr;
    chunk_node* x = make_node();
    if (before) {
        if (before->left) {
            // The previous node is the rightmost of the left subtree: it has no right child.
            before->prev->right = x;
            x->parent = before->prev;
        } else {
            before->left = x;
            x->parent = before;
        }
        // before->prev is still the old neighbour here and is replaced only after that neighbour
        // has been linked to x.
        x->prev = before->prev;
        x->next = before;
        if (before->prev)
            before->prev->next = x;
        else
            first_ = x;
        before->prev = x;
    } else if (last_) {
        last_->right = x;
        x->parent = last_;
        x->prev = last_;
        last_->next = x;
        last_ = x;
    } else {
        root_ = first_ = last_ = x;
    }
    // Also tells the ancestors that the new node has no layout yet, which its preset dirty flag
    // alone would not.
    if (x->parent)
        mark_link_changed(x->parent);
    insert_fixup(x);
    return x;
}

// Hangs v, which may be null, where u was. The links of u and the children of v are left to the
// caller.
void chunk_tree::transplant(chunk_node* u, chunk_node* v) {
    if (!u->parent)
        root_ = v;
    else if (u == u->parent->left)
        u->parent->left = v;
    else
        u->parent->right = v;
    if (v)
        v->parent = u->parent;
}

// The side of x is one black node short. x may be null, so its parent comes along separately.
void chunk_tree::erase_fixup(chunk_node* x, chunk_node* parent) {
    while (x != root_ && !is_red(x)) {
        if (x == parent->left) {
            chunk_node* w = parent->right;
            // A red sibling is rotated up first, so that the cases below deal with a black one.
            if (is_red(w)) {
                w->colour = 1;
                parent->colour = 0;
                rotate_left(parent);
                w = parent->right;
            }
            if (!is_red(w->left) && !is_red(w->right)) {
                // Making the sibling red evens out both sides, and the shortage moves up to the
                // parent.
                w->colour = 0;
                x = parent;
                parent = x->parent;
                continue;
            }
            // Only the near nephew is red: it is rotated to the far side, where the last rotation
            // needs it.
            if (!is_red(w->right)) {
                w->left->colour = 1;
                w->colour = 0;
                rotate_right(w);
                w = parent->right;
            }
            w->colour = parent->colour;
            parent->colour = 1;
            if (w->right)
                w->right->colour = 1;
            rotate_left(parent);
            // Both sides are level again; setting x to the root ends the loop.
            x = root_;
        } else {
            chunk_node* w = parent->left;
            if (is_red(w)) {
                w->colour = 1;
                parent->colour = 0;
                rotate_right(parent);
                w = parent->left;
            }
            if (!is_red(w->left) && !is_red(w->right)) {
                w->colour = 0;
                x = parent;
                parent = x->parent;
                continue;
            }
            if (!is_red(w->left)) {
                w->right->colour = 1;
                w->colour = 0;
                rotate_left(w);
                w = parent->left;
            }
            w->colour = parent->colour;
            parent->colour = 1;
            if (w->left)
                w->left->colour = 1;
            rotate_right(parent);
            x = root_;
        }
    }
    // A red x reached on the way makes up the missing black by turning black.
    if (x)
        x->colour = 1;
}

chunk_node* chunk_tree::remove_node(chunk_node* z) {
    walk_node_ = nullptr;
    // A node removed with its chunks takes their code points with it (merging moved them first).
    characters_ -= z->own.characters;
    chunk_node* next = z->next;
    // The next node's start state came from the removed node.
    if (next)
        mark_layout(next);
    if (z->prev)
        z->prev->next = z->next;
    else
        first_ = z->next;
    if (z->next)
        z->next->prev = z->prev;
    else
        last_ = z->prev;

    chunk_node* x;
    chunk_node* x_parent;
    // The colour that leaves the tree decides whether it must be rebalanced. With two children it
    // is the successor's, since the successor takes over the colour of z.
    uint32_t removed_colour = z->colour;
    if (!z->left || !z->right) {
        x = z->left ? z->left : z->right;
        x_parent = z->parent;
        transplant(z, x);
        if (x_parent)
            mark_link_changed(x_parent);
    } else {
        // Its successor (the next node) takes its place and colour.
        chunk_node* y = next;
        // The successor is the leftmost node of the right subtree, so it has at most a right child
        // to leave behind.
        removed_colour = y->colour;
        x = y->right;
        if (y->parent == z) {
            // The successor moves up together with its right child, so it remains the parent of x.
            x_parent = y;
        } else {
            x_parent = y->parent;
            transplant(y, y->right);
            y->right = z->right;
            y->right->parent = y;
        }
        transplant(z, y);
        y->left = z->left;
        y->left->parent = y;
        y->colour = z->colour;
        mark_link_changed(y);
        mark_link_changed(x_parent);
    }
    if (removed_colour == 1 && root_)
        erase_fixup(x, x_parent);
    if (root_)
        root_->colour = 1;
    // The hint must not keep pointing at freed memory; last_ has already been updated here.
    if (hint_ == z)
        hint_ = next ? next : last_;
    free_node(z);
    return next;
}

// Takes in neighbours while both fit in 392 slots: 200 and 192 merge, 200 and 193 do not. The node
// stop is left untouched, so that a cursor into it stays valid.
void chunk_tree::merge_around(chunk_node* node, chunk_node* stop) {
    while (node->next && node->next != stop && node->count + node->next->count <= chunk_node_merge_limit) {
        chunk_node* next = node->next;
        // The chunks are copied first. remove_node then takes the neighbour's characters off the
        // total, cancelling what the copy added.
        insert_slots(node, node->count, next->chunks, next->count);
        remove_node(next);
    }
    while (node->prev && node->prev != stop && node->count + node->prev->count <= chunk_node_merge_limit) {
        chunk_node* prev = node->prev;
        insert_slots(node, 0, prev->chunks, prev->count);
        remove_node(prev);
    }
}

void chunk_tree::insert_chunks(chunk_cursor at, chunk* const* chunks, size_t count) {
    if (count == 0)
        return;
    chunk_node* node = at.node;
    // Merging around the last edited node waits until an edit happens elsewhere, so repeated
    // inserts in one place do not merge and split again.
    if (hint_ != node)
        merge_around(hint_, node);
    // An insert in the middle moves the rest of the node away, so the new chunks can simply be
    // appended.
    if (at.index != node->count) {
        const uint32_t tail = node->count - at.index;
        chunk_node* next = node->next;
        // A tail of 100 does not fit a neighbour of 300, as 400 is above 393, and gets a node of
        // its own.
        if (!next || tail + next->count > chunk_node_capacity)
            next = insert_node_before(node->next);
        insert_slots(next, 0, node->chunks + at.index, tail);
        erase_slots(node, at.index, node->count);
    }
    chunk_node* current = node;
    // The node is filled up before new ones are made. With 100 slots used, 700 chunks go in as
    // 293, 393 and 14.
    size_t done = std::min<size_t>(chunk_node_capacity - current->count, count);
    insert_slots(current, current->count, chunks, done);
    while (done < count) {
        current = insert_node_before(current->next);
        const size_t n = std::min<size_t>(chunk_node_capacity, count - done);
        insert_slots(current, 0, chunks + done, n);
        done += n;
    }
    hint_ = current;
}

// Erases up to, but not including, to, which must not lie before from. The chunk in front of the
// range survives each removal below, so its place is kept to find the resulting cursor.
chunk_cursor chunk_tree::erase_chunks(chunk_cursor from, chunk_cursor to) {
    chunk_node* before_node = nullptr;
    uint32_t before_index = 0;
    if (from.index > 0) {
        before_node = from.node;
        before_index = from.index - 1;
    } else if (from.node->prev) {
        before_node = from.node->prev;
        before_index = before_node->count - 1;
    }
    chunk_node* p = from.node;
    chunk_node* q = to.node;
    if (p == q) {
        erase_slots(p, from.index, to.index);
    } else {
        erase_slots(p, from.index, p->count);
        // Whole nodes between the two ends go without touching their slots.
        for (chunk_node* n = p->next; n != q;)
            n = remove_node(n);
        erase_slots(q, 0, to.index);
        // The last remaining node stays even when empty, as the tree needs one.
        if (q->count == 0 && first_ != last_)
            remove_node(q);
    }
    if (p->count == 0 && first_ != last_)
        remove_node(p);

    // The result is the slot behind the surviving chunk, or the start of the tree when nothing
    // came before the range.
    chunk_cursor result;
    if (!before_node)
        result = {first_, 0, 0};
    else if (before_index + 1 < before_node->count)
        result = {before_node, before_index + 1, 0};
    else if (before_node->next)
        result = {before_node->next, 0, 0};
    else
        result = {before_node, before_node->count, 0};
    hint_ = result.node;
    return result;
}

chunk_cursor chunk_tree::descend(int64_t position) {
    const int64_t size = totals().characters;
    position = std::clamp<int64_t>(position, 0, size);
    // The size itself lies in no node; for the smaller positions left, the loop below always meets
    // one that holds them.
    if (position == size)
        return end_cursor();
    // Counts the code points left of the current subtree. With 100 in the left subtree and 50 in
    // the node, position 120 is offset 20 here, and 150 goes right.
    int64_t before = 0;
    chunk_node* node = root_;
    for (;;) {
        const int64_t left = node_total(node->left).characters;
        if (position < before + left) {
            node = node->left;
            continue;
        }
        before += left;
        if (position < before + node->own.characters)
            return cursor_in_node(node, position - before);
        before += node->own.characters;
        node = node->right;
    }
}

int64_t chunk_tree::slot_characters(const chunk_node* node, uint32_t from, uint32_t to) {
    int64_t n = 0;
    uint32_t i = from;
    for (; i + 8 <= to; i += 8)
        n += sum_of_eight(node->chunk_counts + i);
    for (; i < to; ++i)
        n += node->chunk_counts[i];
    return n;
}

// Needs an offset below the node's own characters. Chunks without characters are never chosen, and
// a position between two chunks belongs to the later one.
chunk_cursor chunk_tree::cursor_in_node(chunk_node* node, int64_t offset) {
    // The scan starts from the nearer end of the node and passes eight chunks at a step until the
    // eight hold the position.
    if (offset >= node->own.characters / 2) {
        // Counts back from the node's end: with counts 4, 3 and 5, offset 8 leaves 4, which the
        // last chunk holds, at offset 5 - 4 = 1.
        int64_t from_end = node->own.characters - offset;
        uint32_t i = node->count;
        for (; i >= 8; i -= 8) {
            const int64_t n = sum_of_eight(node->chunk_counts + i - 8);
            if (from_end <= n)
                break;
            from_end -= n;
        }
        while (i-- > 0) {
            const int64_t n = node->chunk_counts[i];
            if (from_end <= n)
                return {node, i, uint32_t(n - from_end)};
            from_end -= n;
        }
    }
    uint32_t i = 0;
    for (; i + 8 <= node->count; i += 8) {
        const int64_t n = sum_of_eight(node->chunk_counts + i);
        if (offset < n)
            break;
        offset -= n;
    }
    for (; i < node->count; ++i) {
        const int64_t n = node->chunk_counts[i];
        if (offset < n)
            return {node, i, uint32_t(offset)};
        offset -= n;
    }
    return {node, node->count, 0};
}

// Tries a few nodes around the remembered one, which spares nearby lookups the descent. False
// leaves out unset and the caller has to look elsewhere; the end of the text also gives false, as
// no node holds it.
bool chunk_tree::walk_to(int64_t position, chunk_cursor& out) {
    constexpr int walk_limit = 8;
    chunk_node* node = walk_node_;
    int64_t start = walk_start_;
    for (int step = 0; node && step < walk_limit; ++step) {
        if (position < start) {
            node = node->prev;
            if (node)
                start -= node->own.characters;
            continue;
        }
        // With a node starting at 1000 and holding 500, position 1600 moves on to the next node,
        // starting at 1500.
        if (position >= start + node->own.characters) {
            start += node->own.characters;
            node = node->next;
            continue;
        }
        out = cursor_in_node(node, position - start);
        walk_node_ = node;
        walk_start_ = start;
        return true;
    }
    return false;
}

chunk_cursor chunk_tree::next_chunk(chunk_cursor c) const {
    if (c.index + 1 < c.node->count)
        return {c.node, c.index + 1, 0};
    if (c.node->next)
        return {c.node->next, 0, 0};
    // Behind the last chunk the index equals the count, so there is no chunk to read at this
    // cursor.
    return {c.node, c.node->count, 0};
}

chunk_cursor chunk_tree::prev_chunk(chunk_cursor c) const {
    if (c.index > 0)
        return {c.node, c.index - 1, 0};
    // Taking one off the count relies on the previous node not being empty.
    if (c.node->prev)
        return {c.node->prev, c.node->prev->count - 1, 0};
    return {c.node, 0, 0};
}

chunk_cursor chunk_tree::next_text_chunk(chunk_cursor c) const {
    c = next_chunk(c);
    while (!is_end(c) && chunk_at(c)->is_phantom())
        c = next_chunk(c);
    return c;
}

// When only phantoms come before, the walk stops at the first chunk, so the result may itself be a
// phantom.
chunk_cursor chunk_tree::prev_text_chunk(chunk_cursor c) const {
    while (!is_begin(c)) {
        c = prev_chunk(c);
        if (!chunk_at(c)->is_phantom())
            return c;
    }
    return c;
}

// Climbs to the root and adds what lies left of the path. A node with 30 in its left subtree, hung
// right of a parent with 50 of its own and 20 to the left, starts at 30 + 20 + 50 = 100 within
// that parent's subtree.
int64_t chunk_tree_offset(chunk_tree& tree, chunk_node* node) {
    int64_t offset = tree.node_total(node->left).characters;
    for (chunk_node *child = node, *parent = node->parent; parent; child = parent, parent = parent->parent)
        if (child == parent->right)
            offset += tree.node_total(parent->left).characters + parent->own.characters;
    return offset;
}
