// Band and range walks over the chunk tree, by the node layout summaries.
#include "text/storage/layout/layout_walks.h"

#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <limits>

namespace {

int64_t lo(const text_region& r) {
    return std::min(r.a, r.b);
}
int64_t hi(const text_region& r) {
    return std::max(r.a, r.b);
}

// Passes everything on to the walk's sink and tells it which parts of the placed pieces the
// pending regions cover.
class region_clip : public walk_sink {
public:
    region_clip(walk_sink& target, const std::vector<text_region>& regions)
        : target_(target), regions_(regions) {}

    // Drops the regions that end before offset; true when one starts before end.
    bool pending_before(int64_t offset, int64_t end) {
        while (next_ < regions_.size() && hi(regions_[next_]) < offset)
            ++next_;
        return next_ < regions_.size() && lo(regions_[next_]) < end;
    }

    void node_entered(const line_layout& l, int64_t begin, int64_t end) override {
        target_.node_entered(l, begin, end);
    }
    void chunk_entered(const line_layout& l, const chunk& c, uint32_t index) override {
        target_.chunk_entered(l, c, index);
    }
    void pen(const line_layout& l, int64_t position) override { target_.pen(l, position); }
    void text(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position, double x,
              double right) override {
        target_.text(l, chars, count, position, x, right);
        const int64_t end = position + count;
        for (size_t i = next_; i < regions_.size() && lo(regions_[i]) < end; ++i) {
            const int64_t from = std::max(lo(regions_[i]), position);
            const int64_t to = std::min(hi(regions_[i]), end);
            if (from >= to)
                continue;
            const double x0 = x + l.measure(chars, chars + (from - position));
            const double x1 = right - l.measure(chars + (to - position), chars + count);
            target_.covered(l, i, from, to, x0, x1);
        }
    }
    void line_feed(const line_layout& l, int64_t position, double x, double advance) override {
        target_.line_feed(l, position, x, advance);
        for (size_t i = next_; i < regions_.size() && lo(regions_[i]) <= position; ++i)
            if (hi(regions_[i]) > position)
                target_.covered(l, i, position, position + 1, x, x + advance);
    }
    void fold_marker(const line_layout& l, const text_region& fold, double x, double right) override {
        target_.fold_marker(l, fold, x, right);
    }
    void object(const line_layout& l, const phantom_chunk& phantom, int64_t position, double x0, double y0,
                double x1, double y1, double measured) override {
        target_.object(l, phantom, position, x0, y0, x1, y1, measured);
    }
    void line_closing(const line_layout& l, bool logical_end) override {
        target_.line_closing(l, logical_end);
    }
    void indent_measured(const line_layout& l, uint16_t level) override { target_.indent_measured(l, level); }

private:
    walk_sink& target_;
    const std::vector<text_region>& regions_;
    size_t next_ = 0;
};

// Slack around the shown columns for glyphs that reach past their advance.
constexpr double column_slack = 64;

bool shows_columns(const layout_band& b) {
    return b.left > -std::numeric_limits<double>::infinity() ||
           b.right < std::numeric_limits<double>::infinity();
}

// A single-row node whose text lies wholly left or right of the shown columns. Its extent comes
// from the record, which refining nodes before it in the same walk keeps up to date.
bool beside_the_columns(const layout_record& r, const layout_band& b) {
    if (!r.single_row || !shows_columns(b))
        return false;
    return std::max(r.end.x, r.width) < b.left - column_slack || r.start.x > b.right + column_slack;
}

struct walker {
    TokenStorage& storage;
    size_t k;
    line_layout layout;
    walk_sink& sink;
    region_clip* clip = nullptr;

    double height_of(const chunk_node* n) const {
        return n ? n->layouts[k].height + n->layouts[k].subtree_height : 0.0;
    }
    int64_t chars_of(chunk_node* n) { return storage.tree().node_total(n).characters; }

    // Places the node's chunks from its kept start state; stops after the chunk that passes
    // stop_after, or once a visual line starting at or below stop_below has its indent measured
    // (blank lines at the foot of a view take their guides from the line after them). A node holds
    // up to about 100,000 characters, so one long wrapped line (a pasted report, a generated
    // message) fills whole nodes: without the second stop every paint of its first rows would lay
    // out the thousands of rows under them.
    void lay_out(chunk_node* node, double y, int64_t offset, int64_t stop_after,
                 double stop_below = std::numeric_limits<double>::infinity()) {
        const layout_record& r = node->layouts[k];
        layout.resume(r, y, offset);
        sink.node_entered(layout, offset, offset + node->own.characters);
        for (uint32_t i = 0; i < node->count; ++i) {
            sink.chunk_entered(layout, *node->chunks[i], i);
            layout.add_chunk(*node->chunks[i]);
            if (layout.position > stop_after || (layout.y >= stop_below && layout.content_started))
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
        if (top + r.height + r.trailing_height > b.top && !beside_the_columns(r, b) &&
            !(b.skip_folded_nodes && covered_by_a_fold(start, end)) &&
            (!clip || clip->pending_before(start, end))) {
            if (shows_columns(b))
                storage.refine_layout(node, int32_t(k));
            lay_out(node, top, start, INT64_MAX, b.bottom);
        }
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
    // No lexing here: the band's text is known only from the layout, and a walker that draws
    // tokens has the lines it shows lexed first (tokenise_lines), so that a typed bracket does not
    // make every repaint lex the rest of the text.
    storage.lay_out_dirty();
    storage.update_layout_aggregates(storage.tree().root());
    if (band.regions) {
        region_clip clip(sink, *band.regions);
        walker w{storage, size_t(index), line_layout(storage.layouts().layouts[size_t(index)], clip), clip,
                 &clip};
        w.band(storage.tree().root(), 0, 0, band);
        return;
    }
    walker w{storage, size_t(index), line_layout(storage.layouts().layouts[size_t(index)], sink), sink};
    w.band(storage.tree().root(), 0, 0, band);
}

void range_walk(TokenStorage& storage, int32_t index, int64_t from, int64_t to, walk_sink& sink) {
    if (index < 0 || size_t(index) >= storage.layouts().layouts.size() || from > to)
        return;
    storage.tokenise_lines(from, to);
    storage.lay_out_dirty();
    storage.update_layout_aggregates(storage.tree().root());
    walker w{storage, size_t(index), line_layout(storage.layouts().layouts[size_t(index)], sink), sink};
    w.range(storage.tree().root(), 0, 0, from, to);
}
