// The selection's registration with its buffer, how everything it holds follows edits, and its
// snippet fields and folds.
#include "text/buffer/buffer/text_buffer_selection.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/undo/buffer_state.h"

#include <algorithm>

namespace {

// Snippet areas grow with text typed into them instead of moving aside.
void grow_area(region_set& area, int64_t pos, int64_t delta) {
    // The counter goes up once per call, even when no region moves; adjust_for_inserts adds one
    // per position to keep the same count.
    ++area.counter;
    for (text_region& r : area.regions) {
        // lo and hi refer to the region's own ends, so a reversed region (a greater than b) keeps
        // its direction while it grows or moves.
        int64_t& lo = r.a <= r.b ? r.a : r.b;
        int64_t& hi = r.a <= r.b ? r.b : r.a;
        // An empty area opens around text typed exactly at it: {5, 5} with 3 characters inserted
        // at 5 becomes {5, 8}.
        if (lo == hi) {
            if (pos < lo)
                lo = hi = lo + delta;
            else if (pos == lo)
                hi += delta;
        } else if (pos < lo) {
            lo += delta;
            hi += delta;
        } else if (pos <= hi) {
            // Both edges belong to the area: {4, 8} with 2 characters inserted at 4 or at 8
            // becomes {4, 10}, while 2 characters at 3 move it to {6, 10}.
            hi += delta;
        }
        r.xpos = -1.0;
    }
}

} // namespace

// Compares field by field, so a field added to region_entry has to be added here too, or entries
// that differ only in it would count as equal.
bool same_entry(const region_entry& x, const region_entry& y) {
    return region_set_equal(x.regions, y.regions) && x.scope == y.scope && x.icon == y.icon &&
           x.flags == y.flags && x.items == y.items && x.annotations == y.annotations;
}

// folds_ is never null: it starts as empty FoldData here and set_folds replaces null the same way,
// which lets adjust_for_edit dereference it untested.
TextBufferSelection::TextBufferSelection(SP<TextBuffer> buffer)
    : buffer_(std::move(buffer)), folds_(make_sp<FoldData>()) {
    region_set_add(selection_, text_region{0, 0, -1.0});
}

// Unregistering is possible here because buffer_ is released only after the destructor's body has
// run.
TextBufferSelection::~TextBufferSelection() {
    buffer_->remove_selection(this);
}

void TextBufferSelection::adjust_for_edit(int64_t pos, int64_t delta, bool stay) {
    // Meaningful for erasures only: delta -3 at 10 gives {10, 13}.
    const text_region erased{pos, pos - delta, -1.0};
    if (delta <= 0) {
        region_set_adjust_erase(selection_, erased, true);
        region_set_adjust_erase(snippet_area_, erased, true);
        region_set_adjust_erase(folds_->regions, erased, true);
        region_set_remove_empty(folds_->regions);
    } else {
        region_set_adjust_insert(selection_, pos, delta, stay, true);
        // stay is not passed on, since text typed at an edge of the area joins it whichever side
        // the caret takes.
        grow_area(snippet_area_, pos, delta);
        region_set_adjust_insert(folds_->regions, pos, delta, stay, true);
    }
    points_.adjust(pos, delta, stay);
    for (auto& [key, entry] : keyed_regions_) {
        // Items in the erased range, both bounds included, go before the others are shifted.
        // Erasing 10 to 13 drops an item at 11, which the shift by -3 would otherwise put at 8, in
        // front of the erasure; an item at 14 moves to 11. The walk runs backwards so that
        // removing one leaves the indexes still to visit unchanged.
        if (delta < 0 && entry.items) {
            for (size_t i = entry.items->size(); i-- > 0;) {
                const int64_t at = (*entry.items)[i].first;
                if (at >= pos && at <= pos - delta)
                    entry.items->erase(entry.items->begin() + std::ptrdiff_t(i));
            }
        }
        if (delta <= 0)
            region_set_adjust_erase(entry.regions, erased, false);
        else
            region_set_adjust_insert(entry.regions, pos, delta, (entry.flags & region_entry::stay_flag) != 0,
                                     false);
        if (entry.items)
            for (auto& item : *entry.items)
                if (item.first >= pos)
                    item.first += delta;
    }
    match_stale_ = true;
}

// Positions are offsets in the text before any of the inserts. points_ is left out because the
// precondition says it is empty.
void TextBufferSelection::adjust_for_inserts(const std::vector<int64_t>& positions, int64_t len) {
    if (positions.empty() || len <= 0)
        return;
    region_set_adjust_inserts(selection_, positions, len, false, true);
    // The snippet area is empty here; growing it counts a change all the same.
    snippet_area_.counter += int32_t(positions.size());
    region_set_adjust_inserts(folds_->regions, positions, len, false, true);
    for (auto& [key, entry] : keyed_regions_) {
        region_set_adjust_inserts(entry.regions, positions, len, (entry.flags & region_entry::stay_flag) != 0,
                                  false);
        // An item moves by len for each position at or before it: with positions 2, 5, 9 and len
        // 1, an item at 5 has two such positions and lands at 7. The binary search is what needs
        // the ascending order.
        if (entry.items)
            for (auto& item : *entry.items)
                item.first += len * int64_t(std::upper_bound(positions.begin(), positions.end(), item.first) -
                                            positions.begin());
    }
    match_stale_ = true;
}

void TextBufferSelection::select_current_field() {
    const snippet_point_field* field = fields_.current_field();
    if (!field)
        return;
    const region_set regions = points_.field_regions(*field);
    buffer_->stop_merging();
    selection_ = region_set_copy(regions);
    // Mirrors of the field left behind must go before this field's transforms add theirs.
    buffer_->clear_mirrors();
    for (const snippet_point_transform& t : field->transforms) {
        const text_region source{points_.find(t.source_start).position, points_.find(t.source_end).position,
                                 -1.0};
        const text_region target{points_.find(t.target_start).position, points_.find(t.target_end).position,
                                 -1.0};
        // Order in the point set decides which comes first, because points at the same offset
        // could not be told apart by position.
        const bool target_first = points_.index_of(t.target_start) < points_.index_of(t.source_start);
        buffer_->add_mirror(source, target, t.pattern, t.format, t.flags, target_first);
    }
}

void TextBufferSelection::clear_fields() {
    buffer_->clear_mirrors();
    ++snippet_area_.counter;
    snippet_area_.regions.clear();
    fields_.reset();
    points_.clear();
}

void TextBufferSelection::check_fields() {
    if (snippet_area_.empty())
        return;
    for (const text_region& r : selection_.regions) {
        bool inside = false;
        for (const text_region& area : snippet_area_.regions)
            if (region_intersects_or_adjoins_empty(r, area)) {
                inside = true;
                break;
            }
        // One region outside all areas is enough to end field mode. The return matters, as
        // clear_fields has just emptied the areas that the loop compares with.
        if (!inside) {
            clear_fields();
            return;
        }
    }
}

void TextBufferSelection::set_folds(SP<FoldData> folds) {
    folds_ = folds ? std::move(folds) : make_sp<FoldData>();
    for (const text_region& fold : folds_->regions.regions)
        region_set_subtract(selection_, fold, false, true);
}

void TextBufferSelection::add_callback(const void* owner, std::function<void()> callback) {
    callbacks_.add(owner, std::move(callback));
}

// Folds and the match highlight are not recorded, so undo does not bring back earlier folds.
selection_snapshot TextBufferSelection::snapshot() const {
    selection_snapshot out;
    // Kept for identity: TextBuffer::apply_group looks this pointer up among its registered
    // selections before restoring.
    out.selection = this;
    out.regions = region_set_copy(selection_);
    out.regions.counter = selection_.counter;
    out.points = points_;
    out.fields = fields_;
    out.snippet_area = region_set_copy(snippet_area_);
    out.keyed_regions = snapshot_keyed_regions(keyed_regions_, keyed_forms_);
    return out;
}

void TextBufferSelection::restore(const selection_snapshot& snapshot) {
    selection_ = region_set_copy(snapshot.regions);
    selection_.counter = snapshot.regions.counter;
    points_ = snapshot.points;
    fields_ = snapshot.fields;
    snippet_area_ = region_set_copy(snapshot.snippet_area);
    keyed_region_map restored = restore_keyed_regions(snapshot.keyed_regions);
    // Transient entries are live state that undo must not roll back, so the current ones are moved
    // over whatever the snapshot holds under the same key.
    for (auto& [key, entry] : keyed_regions_)
        if (entry.flags & region_entry::transient_flag)
            restored.insert_or_assign(key, std::move(entry));
    keyed_regions_ = std::move(restored);
}
