// Per-node layout records: laying out nodes, handing states on, and the subtree summaries.
#include "text/storage/model/line_layout.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps what a node's record summarises: the widest right edge placed.
class summary_sink : public layout_sink {
public:
    void text(const line_layout&, const char32_t*, uint32_t, int64_t, double, double right) override {
        widen(right);
    }
    // The feed's own advance counts, so a line is as wide as its text plus the line feed.
    void line_feed(const line_layout&, int64_t, double x, double advance) override { widen(x + advance); }
    void fold_marker(const line_layout&, const text_region&, double, double right) override { widen(right); }
    void object(const line_layout& layout, const phantom_chunk& phantom, int64_t, double x0, double, double,
                double, double measured) override {
        (void)layout;
        // An under_line phantom is measured from x 0, the others from where they were placed.
        widen((phantom.kind == phantom_kind::under_line ? 0.0 : x0) + measured);
    }

    double width = 0;

private:
    void widen(double right) { width = std::max(width, right); }
};

// Whether a node places its text on one visual row that started before it: what an estimate can
// stand for without moving anything below it.
bool on_one_row(const chunk_node& node, const layout_params& params, const layout_state& start) {
    // The row must have begun in an earlier node, and nothing may start another: no line breaks,
    // no wrap width, no folded regions and, checked below, no phantoms. A wrong estimate can then
    // only be wrong in x.
    if (node.own.line_breaks != 0 || !start.content_started ||
        params.wrap_width < std::numeric_limits<float>::max() ||
        (params.folds && !params.folds->folded_regions().empty()))
        return false;
    for (uint32_t i = 0; i < node.count; ++i)
        if (node.chunks[i]->is_phantom())
            return false;
    return true;
}

// Empty chunks and chunks that begin with a tab are passed over, so a node made only of these
// counts as measured and needs no estimate.
bool all_measured(const chunk_node& node) {
    for (uint32_t i = 0; i < node.count; ++i) {
        const chunk& c = *node.chunks[i];
        // Tabs advance to their stops and are never measured.
        if (c.width == unmeasured_chunk_width && c.count != 0 && c.characters()[0] != U'\t')
            return false;
    }
    return true;
}

// An estimated node without tabs places every piece at a fixed distance from its start: when only
// its start's x changes, its whole layout moves by as much.
bool moves_along(const chunk_node& node, const layout_record& r, const layout_state& wanted) {
    if (!r.estimated)
        return false;
    // The two x fields are copied from the record's own start, so the comparison is equal only
    // when every other compared field of the state already agrees.
    layout_state moved = wanted;
    moved.x = r.start.x;
    moved.logical_x = r.start.logical_x;
    if (!(moved == r.start))
        return false;
    for (uint32_t i = 0; i < node.count; ++i) {
        const chunk& c = *node.chunks[i];
        // The distance a tab covers depends on the x it starts from, so a node with a tab cannot
        // simply be shifted.
        if (c.count != 0 && c.characters()[0] == U'\t')
            return false;
    }
    return true;
}

// Any difference counts, not-a-number included.
bool differs(double a, double b) {
    // Written as a negated equality because a NaN equals nothing, itself included: a record
    // holding one is reported as changed each time.
    return !(a == b);
}

// The walk starts at the parent because a node's subtree sums leave out its own values. It stops
// at the first ancestor already marked, which relies on the rule that the ancestors of a marked
// node are marked too.
void mark_aggregates_up(chunk_node* node) {
    for (chunk_node* p = node->parent; p && !p->aggregates_dirty; p = p->parent)
        p->aggregates_dirty = 1;
}

} // namespace

// The record's start must be set before the call, as reconcile_start does, because both the row
// test and the accumulator read it. With exact set, the node is never left estimated.
void TokenStorage::lay_out_node(chunk_node* node, int32_t index, bool exact) {
    const layout_params& params = layouts_.layouts[size_t(index)];
    layout_record& record = node->layouts[size_t(index)];
    record.single_row = on_one_row(*node, params, record.start) ? 1 : 0;
    record.estimated = record.single_row && !exact && !all_measured(*node) ? 1 : 0;
    summary_sink sink;
    line_layout layout(params, sink);
    // Laid out from y 0, so the record's height is relative to the node and stays valid when nodes
    // above it grow or shrink.
    layout.resume(record, 0, chunk_tree_offset(tree_, node));
    for (uint32_t i = 0; i < node->count; ++i)
        layout.add_chunk(*node->chunks[i]);
    record.end = layout.state();
    ++nodes_laid_out;
    // The comparison must come before the three assignments below. When none of the values differ,
    // the ancestors' summaries are left alone.
    const bool changed = differs(record.height, layout.y) || differs(record.width, sink.width) ||
                         differs(record.trailing_height, layout.line_height);
    record.height = layout.y;
    record.width = sink.width;
    record.trailing_height = layout.line_height;
    if (changed)
        mark_aggregates_up(node);
}

// The start state a node must have: its predecessor's end, or the origin for the first node.
static bool reconcile_start(chunk_node* node, int32_t index, const layout_params& params) {
    layout_state wanted = node->prev ? node->prev->layouts[size_t(index)].end : origin_layout_state(params);
    layout_state& start = node->layouts[size_t(index)].start;
    if (start == wanted)
        return false;
    start = wanted;
    return true;
}

// Works forward from a changed node through all layouts at once, and stops after the first node
// whose end states equal the next node's stored starts in each layout. From there on, the stored
// records still hold.
void TokenStorage::propagate_layout(chunk_node* node) {
    for (chunk_node* n = node; n; n = n->next) {
        bool changed = false;
        for (int32_t k = 0; k < int32_t(layouts_.layouts.size()); ++k) {
            reconcile_start(n, k, layouts_.layouts[size_t(k)]);
            lay_out_node(n, k);
            if (n->next && !(n->next->layouts[size_t(k)].start == n->layouts[size_t(k)].end))
                changed = true;
        }
        // Cleared on each node passed, so layout_pass does not lay out again a marked node that
        // this walk has already reached.
        n->layout_dirty = 0;
        if (!changed)
            return;
    }
}

// The same forward walk for a single layout. It leaves layout_dirty as it is, because the flag
// covers all layouts of a node.
void TokenStorage::lay_out_from(chunk_node* node, int32_t index) {
    for (chunk_node* n = node; n; n = n->next) {
        reconcile_start(n, index, layouts_.layouts[size_t(index)]);
        lay_out_node(n, index);
        if (!n->next || n->next->layouts[size_t(index)].start == n->layouts[size_t(index)].end)
            return;
    }
}

// Visits marked nodes in text order, since a node's start is taken from its predecessor's end. The
// right child's flags are read only after this node has been propagated, which may have cleared
// them.
void TokenStorage::layout_pass(chunk_node* node) {
    if (!node)
        return;
    if (node->left && (node->left->descendant_layout_dirty || node->left->layout_dirty))
        layout_pass(node->left);
    if (node->layout_dirty)
        propagate_layout(node);
    if (node->right && (node->right->descendant_layout_dirty || node->right->layout_dirty))
        layout_pass(node->right);
    node->descendant_layout_dirty = 0;
}

// Children are summed before their parent, and unmarked subtrees are skipped. The sums exclude the
// node itself: a child of height 20 with a subtree height of 40 adds 60 to its parent.
void TokenStorage::update_layout_aggregates(chunk_node* node) {
    if (!node || !node->aggregates_dirty)
        return;
    update_layout_aggregates(node->left);
    update_layout_aggregates(node->right);
    for (size_t k = 0; k < node->layouts.size(); ++k) {
        layout_record& r = node->layouts[k];
        r.subtree_height = 0;
        r.subtree_width = 0;
        r.subtree_trailing_height = 0;
        for (chunk_node* child : {node->left, node->right}) {
            if (!child)
                continue;
            const layout_record& c = child->layouts[k];
            r.subtree_height += c.height + c.subtree_height;
            r.subtree_width = std::max({r.subtree_width, c.width, c.subtree_width});
        }
        if (node->right) {
            const layout_record& c = node->right->layouts[k];
            // The trailing height comes from the last node in text order, so only the right side
            // matters. Zero means there is no value from further right, and readers then fall back
            // on the node's own trailing_height.
            r.subtree_trailing_height =
                c.subtree_trailing_height != 0 ? c.subtree_trailing_height : c.trailing_height;
        }
    }
    node->aggregates_dirty = 0;
}

// Replaces an estimate by a measured layout and passes the difference along the row. A node that
// is not estimated returns at once, so repeated calls cost little.
void TokenStorage::refine_layout(chunk_node* node, int32_t index) {
    const size_t k = size_t(index);
    if (!node || !node->layouts[k].estimated)
        return;
    lay_out_node(node, index, true);
    // The estimated nodes after it on the row move along; the first other one is laid out.
    for (chunk_node* n = node->next; n; n = n->next) {
        layout_record& r = n->layouts[k];
        const layout_state& wanted = n->prev->layouts[k].end;
        if (r.start == wanted)
            return;
        if (!moves_along(*n, r, wanted)) {
            lay_out_from(n, index);
            return;
        }
        // If the measured end lies at x 52 where 50 was estimated, dx is 2, and the next node's
        // start, end and right edge all move by 2. The width moves too because it is a position on
        // the row, not a length.
        const double dx = wanted.x - r.start.x;
        r.end.x += dx;
        // logical_x is shifted by its own difference, which need not equal dx.
        r.end.logical_x += wanted.logical_x - r.start.logical_x;
        r.width += dx;
        // Assigned last, because the shifts above are computed from the old start.
        r.start = wanted;
        mark_aggregates_up(n);
    }
}

// Only brings the node records up to date; the subtree sums need update_layout_aggregates
// afterwards.
void TokenStorage::lay_out_dirty() {
    if (layouts_.layouts.empty())
        return;
    chunk_node* root = tree_.root();
    if (root && (root->layout_dirty || root->descendant_layout_dirty))
        layout_pass(root);
}
