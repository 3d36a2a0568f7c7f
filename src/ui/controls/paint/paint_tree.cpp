// The tree painter: damage clipping, the sequential path and the batched path.
#include "ui/controls/paint/paint_tree.h"

#include <algorithm>

#include "render/px_render_context.h"
#include "ui/controls/tree/control.h"

namespace {

// Edges are half-open: rectangles that merely touch, such as rows 0 to 20 and 20 to 40, do not
// overlap.
bool overlaps(const rect& r, const rect& b) {
    return !(r.y0 >= b.y1 || r.y1 <= b.y0 || r.x1 <= b.x0 || r.x0 >= b.x1);
}

bool is_empty(const rect& r) {
    return !(r.x0 < r.x1) || !(r.y0 < r.y1);
}

rect moved(const rect& r, vec2 by) {
    return {r.x0 + by.x, r.y0 + by.y, r.x1 + by.x, r.y1 + by.y};
}

vec2 origin_of(const control& c) {
    return {c.bounds().x0, c.bounds().y0};
}

vec2 plus(vec2 a, vec2 b) {
    return {a.x + b.x, a.y + b.y};
}

vec2 minus(vec2 v) {
    return {-v.x, -v.y};
}

// The three scopes open in slot order and close in the same order.
void begin_batches(px_render_context& context) {
    context.begin_glyph_batch();
    context.begin_rect_batch();
    context.begin_line_batch();
}

void end_batches(px_render_context& context) {
    context.end_glyph_batch();
    context.end_rect_batch();
    context.end_line_batch();
}

// Batching needs at least two children. Only the outer two are asked about a paint scope of their
// own; one in between that needs it is deferred by paint_batch.
bool takes_batched_path(px_render_context& context, control& c) {
    control* first = c.first_child();
    control* last = c.last_child();
    return context.supports_batching() && !c.prefers_unbatched_paint() && c.animations().empty() && first &&
           first != last && !first->needs_own_paint_scope() && !last->needs_own_paint_scope();
}

// The pointers are equal for a lone child and also when both are null.
bool has_at_most_one_child(const control& c) {
    return c.first_child() == c.last_child();
}

// A batch level draws all its entries' backgrounds before any of their children, so it paints as
// the sequential path does only while no two entries cover the same pixels (an overlay over its
// backdrop, say). Rows and tool-bar buttons never overlap; the sweep over the entries sorted by top
// edge stays about linear for them.
bool batch_entries_overlap(std::span<const batch_entry> entries) {
    if (entries.size() < 2)
        return false;
    std::vector<const rect*> by_top;
    by_top.reserve(entries.size());
    for (const batch_entry& e : entries)
        by_top.push_back(&e.clip);
    std::sort(by_top.begin(), by_top.end(), [](const rect* a, const rect* b) { return a->y0 < b->y0; });
    // With the tops ascending, the first entry that starts at or below this one's bottom ends the
    // inner loop, since all later ones start no higher. For rows 0 to 20, 20 to 40 and 40 to 60
    // that is the first one looked at.
    for (size_t i = 0; i < by_top.size(); ++i)
        for (size_t j = i + 1; j < by_top.size() && by_top[j]->y0 < by_top[i]->y1; ++j)
            if (overlaps(*by_top[i], *by_top[j]))
                return true;
    return false;
}

} // namespace

std::optional<rect> damage_clip(const rect& r, const rect& b, std::span<const rect> damage) {
    if (damage.empty() || !overlaps(r, b))
        return std::nullopt;
    std::optional<rect> found;
    for (const rect& d : damage) {
        if (!overlaps(r, d))
            continue;
        // A second hit settles the answer: the caller paints once under the wider clip b instead
        // of once per damage rectangle.
        if (found)
            return b;
        found = d;
    }
    return found;
}

void paint_control_tree(px_render_context& context, control* c, const rect& clip, vec2 offset,
                        std::span<const rect> damage) {
    // paint_children does not test visibility itself, so this check is what skips hidden controls
    // on the sequential path.
    if (!c || !c->visible())
        return;
    c->draw(context, clip);
    std::vector<batch_entry> list;
    if (takes_batched_path(context, *c))
        collect_batch_children(*c, clip, offset, {0, 0}, damage, list);
    // An empty or overlapping list is dropped and the children are walked again sequentially;
    // collecting draws nothing, so nothing is painted twice.
    if (!list.empty() && !batch_entries_overlap(list))
        paint_batch(context, list, offset, damage);
    else
        paint_children(context, *c, clip, offset, damage);
    c->draw_over(context, clip);
    auto& animations = c->animations();
    for (auto it = animations.begin(), end = animations.end(); !(it == end); ++it)
        (*it)->draw_over(context, clip);
}

void paint_control(px_render_context& context, control& c, const rect& r) {
    paint_control_tree(context, &c, r, {0, 0}, std::span<const rect>(&r, 1));
}

// Bounds and clip are in c's coordinates but damage is in window coordinates, so each part is
// moved out by offset, cut, and moved back. With offset (100, 50), a child at (10, 10)-(60, 30) is
// (110, 60)-(160, 80) in the window; damage (120, 60)-(140, 90) cuts it to (120, 60)-(140, 80),
// which is (20, 10)-(40, 30) in c and (10, 0)-(30, 20) in the child.
void paint_children(px_render_context& context, control& c, const rect& clip, vec2 offset,
                    std::span<const rect> damage) {
    const bool clip_to_parent = c.clip_children_to_parent(context, clip, offset);
    for (control* child = c.last_child(); child; child = child->prev_sibling()) {
        const rect visible_part = rect_intersection(child->bounds(), clip);
        if (is_empty(visible_part))
            continue;
        const std::optional<rect> d = damage_clip(moved(visible_part, offset), moved(clip, offset), damage);
        if (!d)
            continue;
        context.save(false);
        const rect p = moved(rect_intersection(moved(visible_part, offset), *d), minus(offset));
        // p and clip are in the parent's coordinates, so the clip is set before the translation to
        // the child. With clip_to_parent the context's clip is the parent's whole clip, yet the
        // child is still handed the smaller p.
        context.clip_rect(clip_to_parent ? clip : p);
        const vec2 origin = origin_of(*child);
        context.translate(origin.x, origin.y);
        paint_control_tree(context, child, moved(p, minus(origin)), plus(offset, origin), damage);
        context.restore();
    }
}

// delta is c's origin relative to the control that started the batch, and offset is that control's
// origin in the window. clip arrives in c's coordinates, so it needs both to reach the window,
// while part already includes delta. Entries are appended, and what the list held before is left
// alone.
void collect_batch_children(control& c, const rect& clip, vec2 offset, vec2 delta,
                            std::span<const rect> damage, std::vector<batch_entry>& list) {
    // Back to front like the sequential path: the last child first, the first child (lowest layer,
    // where overlays live) last and in front.
    for (control* child = c.last_child(); child; child = child->prev_sibling()) {
        // Tested here because paint_batch draws its targets directly, without going through
        // paint_control_tree.
        if (!child->visible())
            continue;
        const rect part = moved(rect_intersection(child->bounds(), clip), delta);
        if (is_empty(part))
            continue;
        const std::optional<rect> d =
            damage_clip(moved(part, offset), moved(clip, plus(offset, delta)), damage);
        if (!d)
            continue;
        list.push_back(
            {rect_intersection(part, moved(*d, minus(offset))), plus(origin_of(*child), delta), child});
    }
}

// Paints one level of the tree at a time: the entries' own drawing in one batch, then the deferred
// work, then all their children as the next level by recursion, and last the entries' draw_over,
// which thus lands on top of every descendant. No two entries of list may overlap. offset stays
// the same through the recursion, because origins at all depths are relative to the control that
// started the batch.
void paint_batch(px_render_context& context, const std::vector<batch_entry>& list, vec2 offset,
                 std::span<const rect> damage) {
    std::vector<batch_entry> next_level;
    // Both lists point into list, which does not change during the call.
    std::vector<const batch_entry*> deferred;
    std::vector<const batch_entry*> deferred_children;
    context.save(false);
    begin_batches(context);
    for (const batch_entry& e : list) {
        control& c = *e.target;
        if (c.needs_own_paint_scope() || (c.prefers_unbatched_paint() && !has_at_most_one_child(c))) {
            deferred.push_back(&e);
            continue;
        }
        const rect own_clip = moved(e.clip, minus(e.origin));
        context.save(true);
        context.translate(e.origin.x, e.origin.y);
        c.draw(context, own_clip);
        context.restore();
        const size_t level_size = next_level.size();
        // e.origin becomes the delta of the next level. Comparing only this entry's own children
        // is enough: they are cut to its clip, and the clips of different entries do not overlap,
        // so the next level keeps the rule that this one relies on.
        collect_batch_children(c, own_clip, offset, e.origin, damage, next_level);
        // Children that overlap one another are painted sequentially after the batched entries.
        if (batch_entries_overlap(std::span(next_level).subspan(level_size))) {
            next_level.resize(level_size);
            deferred_children.push_back(&e);
        }
    }
    // The batches close before the deferred entries are painted, since their subtrees go through
    // paint_control_tree and may open batches of their own.
    end_batches(context);
    context.restore();

    for (const batch_entry* e : deferred) {
        const rect own_clip = moved(e->clip, minus(e->origin));
        context.save(false);
        context.clip_rect(e->clip);
        context.translate(e->origin.x, e->origin.y);
        // Only draw and the children happen here; draw_over follows in the last loop, as for the
        // batched entries.
        e->target->draw(context, own_clip);
        paint_children(context, *e->target, own_clip, plus(offset, e->origin), damage);
        context.restore();
    }

    // These entries have already drawn themselves in the batch, so only their children remain.
    for (const batch_entry* e : deferred_children) {
        context.save(false);
        context.clip_rect(e->clip);
        context.translate(e->origin.x, e->origin.y);
        paint_children(context, *e->target, moved(e->clip, minus(e->origin)), plus(offset, e->origin),
                       damage);
        context.restore();
    }

    if (!next_level.empty())
        paint_batch(context, next_level, offset, damage);

    context.save(false);
    begin_batches(context);
    for (const batch_entry& e : list) {
        context.save(!e.target->needs_own_paint_scope());
        context.translate(e.origin.x, e.origin.y);
        e.target->draw_over(context, moved(e.clip, minus(e.origin)));
        context.restore();
    }
    end_batches(context);
    context.restore();
}
