// Band and range walks over the chunk tree, by the node layout summaries.
#include "text/storage/layout/layout_walks.h"

#include "text/storage/model/token_storage.h"

#include <algorithm>

namespace {

struct walker {
    TokenStorage& storage;
    size_t k;
    line_layout layout;
    walk_sink& sink;

    double height_of(const chunk_node* n) const {
        return n ? n->layouts[k].height + n->layouts[k].subtree_height : 0.0;
    }
    int64_t chars_of(chunk_node* n) { return storage.tree().node_total(n).characters; }

    void lay_out(chunk_node* node, double y, int64_t offset, int64_t stop_after) {
        const layout_record& r = node->layouts[k];
        layout.resume(r.start, y, offset);
        sink.node_entered(layout, offset, offset + node->own.characters);
        for (uint32_t i = 0; i < node->count; ++i) {
            layout.add_chunk(*node->chunks[i]);
            if (layout.position > stop_after)
                return;
        }
    }

    bool covered_by_a_fold(int64_t begin, int64_t end) const {
        const layout_params& params = storage.layouts().layouts[k];
        if (!params.folds)
            return false;
        for (const text_region& f : params.folds->folded_regions())
            if (std::min(f.a, f.b) <= begin - 1 && std::max(f.a, f.b) >= end + 1)
                return true;
        return false;
    }

    // True once a node starts at or below the band's bottom.
    bool band(chunk_node* node, double y, int64_t offset, const layout_band& b) {
        if (!node)
            return false;
        const layout_record& r = node->layouts[k];
        const double last = r.subtree_trailing_height != 0 ? r.subtree_trailing_height : r.trailing_height;
        if (y + height_of(node) + last <= b.top)
            return false;
        if (band(node->left, y, offset, b))
            return true;
        const double top = y + height_of(node->left);
        const int64_t start = offset + chars_of(node->left);
        if (top >= b.bottom)
            return true;
        const int64_t end = start + node->own.characters;
        if (top + r.height + r.trailing_height > b.top &&
            !(b.skip_folded_nodes && covered_by_a_fold(start, end)))
            lay_out(node, top, start, INT64_MAX);
        return band(node->right, top + r.height, end, b);
    }

    // True once the range's end was reached.
    bool range(chunk_node* node, double y, int64_t offset, int64_t from, int64_t to) {
        if (!node)
            return false;
        const int64_t total = chars_of(node);
        if (offset + total < from)
            return false;
        if (range(node->left, y, offset, from, to))
            return true;
        const double top = y + height_of(node->left);
        const int64_t start = offset + chars_of(node->left);
        if (start > to)
            return true;
        const int64_t end = start + node->own.characters;
        if (end >= from)
            lay_out(node, top, start, to);
        if (end > to)
            return true;
        return range(node->right, top + node->layouts[k].height, end, from, to);
    }
};

} // namespace

void band_walk(TokenStorage& storage, int32_t index, layout_band band, walk_sink& sink) {
    if (index < 0 || size_t(index) >= storage.layouts().layouts.size())
        return;
    storage.tokenise_to(storage.size());
    storage.lay_out_dirty();
    storage.update_layout_aggregates(storage.tree().root());
    walker w{storage, size_t(index), line_layout(storage.layouts().layouts[size_t(index)], sink), sink};
    w.band(storage.tree().root(), 0, 0, band);
}

void range_walk(TokenStorage& storage, int32_t index, int64_t from, int64_t to, walk_sink& sink) {
    if (index < 0 || size_t(index) >= storage.layouts().layouts.size() || from > to)
        return;
    storage.tokenise_to(to);
    storage.lay_out_dirty();
    storage.update_layout_aggregates(storage.tree().root());
    walker w{storage, size_t(index), line_layout(storage.layouts().layouts[size_t(index)], sink), sink};
    w.range(storage.tree().root(), 0, 0, from, to);
}
