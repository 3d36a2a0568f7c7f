// Mapping between text positions and layout points, answered from the node records: descend by
// the summaries, then run the line accumulator over the one node (or the few nodes) concerned.
#include "core/text/grapheme.h"
#include "text/storage/model/line_layout.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double lowest = std::numeric_limits<double>::lowest();

double subtree_height(const chunk_node* node, size_t k) {
    return node ? node->layouts[k].height + node->layouts[k].subtree_height : 0.0;
}

struct node_place {
    chunk_node* node;
    int64_t before; // characters before the node
    double y;       // heights of the visual lines before it
};

// The node holding a position below the size, found by the summaries.
node_place locate_node(chunk_tree& tree, size_t k, int64_t position) {
    node_place at{tree.root(), 0, 0};
    for (;;) {
        chunk_node* n = at.node;
        const int64_t left = tree.node_total(n->left).characters;
        if (position < at.before + left) {
            at.node = n->left;
            continue;
        }
        at.before += left;
        at.y += subtree_height(n->left, k);
        if (position < at.before + n->own.characters)
            return at;
        at.before += n->own.characters;
        at.y += n->layouts[k].height;
        at.node = n->right;
    }
}

// Where a position is drawn: the pen before its character.
class position_sink : public layout_sink {
public:
    explicit position_sink(int64_t target) : target_(target) {}

    void pen(const line_layout& l, int64_t position) override {
        if (!found && position == target_)
            record(l, l.x);
    }
    void text(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position, double x,
              double) override {
        if (found || target_ < position || target_ >= position + count)
            return;
        record(l, x + l.measure(chars, chars + (target_ - position)));
    }
    void line_closing(const line_layout& l, bool) override {
        if (found && next_line_y < 0)
            next_line_y = l.y + l.line_height;
    }

    bool found = false;
    layout_point point;
    double wrap_indent = 0;
    double next_line_y = -1;

private:
    void record(const line_layout& l, double x) {
        found = true;
        point = {x, l.y};
        wrap_indent = l.wrap_indent;
    }
    int64_t target_;
};

// Finds the boundary nearest a point: the candidate line is the one whose middle is nearest, and
// on it the boundary nearest in x, ties going to the later one.
class hit_sink : public layout_sink {
public:
    hit_sink(layout_point target, int32_t mode) : tx_(target.x - 1), ty_(target.y), mode_(mode) {}

    void text(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position, double x,
              double right) override {
        const char32_t* end = chars + count;
        double at = x;
        for (const char32_t* p = chars; p != end;) {
            const char32_t* next = next_grapheme_boundary_u32(p, end);
            if (next == p)
                next = p + 1;
            offer(position + (p - chars), at);
            if (next != end)
                at += l.measure_cluster(p, next, l.logical_x);
            p = next;
        }
        offer(position + count, right);
    }
    void line_feed(const line_layout&, int64_t position, double x, double) override {
        offer(position, x);
        after_feed_ = position + 1;
    }
    void fold_marker(const line_layout&, const text_region& fold, double x, double right) override {
        offer(std::min(fold.a, fold.b), x);
        offer(std::max(fold.a, fold.b), right);
    }
    void object(const line_layout&, const phantom_chunk& phantom, int64_t position, double, double y0, double,
                double y1, double) override {
        if (mode_ != 0 || phantom.kind == phantom_kind::inline_object ||
            phantom.kind == phantom_kind::caret_preview)
            return;
        if (ty_ >= y0 && ty_ < y1) {
            best = position;
            best_x_ = tx_;
            best_middle_ = ty_;
        }
    }
    void line_closing(const line_layout& l, bool) override {
        flush(l);
        if (after_feed_ >= 0) {
            // The start of the following line, at x 0.
            boundaries_.push_back({after_feed_, 0});
            after_feed_ = -1;
        }
    }
    // The line still open when a node ends: its boundaries so far.
    void flush(const line_layout& l) {
        // The middle of the line's text: room below it for phantoms must not pull the middle
        // down, or a click on the text of a line would land on the line above.
        const double middle = l.y + std::min(l.line_height, l.fresh_line_height()) / 2;
        const bool excluded = (mode_ == 1 && l.y > ty_ + 1) || (mode_ == 2 && !(middle > ty_));
        if (!excluded && std::abs(best_middle_ - ty_) + 0.001 > std::abs(middle - ty_)) {
            if (std::abs(middle - best_middle_) > 0.001)
                best_x_ = lowest;
            best_middle_ = middle;
            for (const boundary& b : boundaries_) {
                if (std::abs(b.x - tx_) <= std::abs(best_x_ - tx_)) {
                    best = b.position;
                    best_x_ = b.x;
                }
            }
        }
        boundaries_.clear();
    }
    // How far the best line's middle is from the point, for pruning.
    double best_distance() const { return std::abs(best_middle_ - ty_); }

    int64_t best = -1;

private:
    struct boundary {
        int64_t position;
        double x;
    };
    void offer(int64_t position, double x) { boundaries_.push_back({position, x}); }

    double tx_;
    double ty_;
    int32_t mode_;
    double best_x_ = lowest;
    double best_middle_ = lowest;
    int64_t after_feed_ = -1;
    std::vector<boundary> boundaries_;
};

struct hit_walk {
    TokenStorage& storage;
    const layout_params& params;
    size_t k;
    hit_sink& sink;
    double px;
    double py;
    bool skip_above;

    // A single-row node wholly left or right of the point: its nearest boundary is one it shares
    // with the node beside it on the point's side, which is entered.
    bool beside_the_point(const chunk_node& node) const {
        const layout_record& r = node.layouts[k];
        return r.single_row && ((std::max(r.end.x, r.width) < px - 1 && node.next) || r.start.x > px + 1);
    }

    bool worth_entering(double top, double bottom) const {
        if (skip_above && bottom < py)
            return false;
        const double distance = py < top ? top - py : (py > bottom ? py - bottom : 0.0);
        return distance < sink.best_distance() + 1;
    }

    // y and offset are those of the subtree's first character.
    void visit(chunk_node* node, double y, int64_t offset) {
        if (!node)
            return;
        const layout_record& r = node->layouts[k];
        const double last = r.subtree_trailing_height != 0 ? r.subtree_trailing_height : r.trailing_height;
        if (!worth_entering(y, y + r.height + r.subtree_height + last))
            return;
        const double left_height = subtree_height(node->left, k);
        const int64_t left_chars = storage.tree().node_total(node->left).characters;
        visit(node->left, y, offset);
        const double top = y + left_height;
        const int64_t start = offset + left_chars;
        if (worth_entering(top, top + r.height + r.trailing_height) && !beside_the_point(*node)) {
            storage.refine_layout(node, int32_t(k));
            line_layout layout(params, sink);
            layout.resume(r, top, start);
            for (uint32_t i = 0; i < node->count; ++i)
                layout.add_chunk(*node->chunks[i]);
            sink.flush(layout);
        }
        visit(node->right, top + r.height, start + node->own.characters);
    }
};

} // namespace

layout_point TokenStorage::layout_extent(int32_t index) {
    if (index < 0 || size_t(index) >= layouts_.layouts.size())
        return {};
    lay_out_dirty();
    chunk_node* root = tree_.root();
    update_layout_aggregates(root);
    const layout_record& r = root->layouts[size_t(index)];
    const double last = r.subtree_trailing_height != 0 ? r.subtree_trailing_height : r.trailing_height;
    return {std::max(r.width, r.subtree_width), r.height + r.subtree_height + last};
}

layout_point TokenStorage::text_to_layout(int32_t index, int64_t position) {
    if (index < 0 || size_t(index) >= layouts_.layouts.size())
        return {};
    const size_t k = size_t(index);
    tokenise_to(position);
    lay_out_dirty();
    update_layout_aggregates(tree_.root());
    const layout_params& params = layouts_.layouts[k];
    const double top = params.pad_above > 0 ? params.pad_above : 0.0;
    const int64_t total = size();
    if (position >= total) {
        refine_layout(tree_.last(), index);
        const layout_record& r = tree_.root()->layouts[k];
        double x = tree_.last()->layouts[k].end.x;
        const chunk_node* last = tree_.last();
        if (last->count > 0 && last->chunks[last->count - 1]->is_phantom()) {
            const phantom_chunk& p = as_phantom(*last->chunks[last->count - 1]);
            if (p.kind == phantom_kind::caret_preview && p.object)
                x -= p.object->measure(params.wrap_width).width;
        }
        return {x, r.height + r.subtree_height + top};
    }
    position = std::max<int64_t>(position, 0);
    // A point in an estimated node is measured first, so that it agrees with what is drawn there.
    refine_layout(locate_node(tree_, k, position).node, index);
    auto [node, before, y] = locate_node(tree_, k, position);
    // A caret preview closing the previous node still stands in front of the position.
    chunk_node* first = node;
    if (position == before && node->prev && node->prev->count > 0 &&
        node->prev->chunks[node->prev->count - 1]->is_phantom()) {
        first = node->prev;
        y -= first->layouts[k].height;
        before -= first->own.characters;
    }
    position_sink sink(position);
    line_layout layout(params, sink);
    layout.resume(first->layouts[k], y, before);
    for (chunk_node* n = first;; n = n->next) {
        layout.estimating = n->layouts[k].estimated != 0;
        for (uint32_t i = 0; i < n->count && !sink.found; ++i)
            layout.add_chunk(*n->chunks[i]);
        if (sink.found || n == node)
            break;
    }
    if (!sink.found)
        return {layout.x, layout.y + top};
    return {sink.point.x, sink.point.y + top};
}

layout_point TokenStorage::text_to_layout_near(int32_t index, int64_t position, double preferred_x) {
    if (preferred_x == -1.0 || position >= size() || index < 0 || size_t(index) >= layouts_.layouts.size())
        return text_to_layout(index, position);
    const layout_point here = text_to_layout(index, position);
    if (char_at(position) == U'\n')
        return here;
    const layout_point after = text_to_layout(index, position + 1);
    if (after.y == here.y)
        return here;
    // A soft wrap: the lower line starts at the wrap indent, right below the upper line.
    const layout_params& params = layouts_.layouts[size_t(index)];
    const double top = params.pad_above > 0 ? params.pad_above : 0.0;
    const size_t k = size_t(index);
    const node_place at = locate_node(tree_, k, position);
    position_sink sink(position);
    line_layout layout(params, sink);
    layout.resume(at.node->layouts[k], at.y, at.before);
    for (uint32_t i = 0; i < at.node->count && (!sink.found || sink.next_line_y < 0); ++i)
        layout.add_chunk(*at.node->chunks[i]);
    if (sink.found && sink.next_line_y < 0)
        sink.next_line_y = layout.y + layout.line_height;
    const layout_point lower{sink.wrap_indent,
                             (sink.next_line_y < 0 ? after.y - top : sink.next_line_y) + top};
    return std::abs(lower.x - preferred_x) < std::abs(here.x - preferred_x) ? lower : here;
}

int64_t TokenStorage::layout_to_text(int32_t index, layout_point point, int32_t mode) {
    if (index < 0 || size_t(index) >= layouts_.layouts.size())
        return 0;
    lay_out_dirty();
    update_layout_aggregates(tree_.root());
    const layout_params& params = layouts_.layouts[size_t(index)];
    hit_sink sink(point, mode);
    hit_walk walk{*this, params, size_t(index), sink, point.x, point.y, true};
    walk.visit(tree_.root(), 0, 0);
    if (sink.best < 0 && mode == 1) {
        walk.skip_above = false;
        walk.visit(tree_.root(), 0, 0);
    }
    if (sink.best >= 0)
        return std::clamp<int64_t>(sink.best, 0, size());
    return point.y <= 0 ? 0 : size();
}
