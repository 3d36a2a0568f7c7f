// TextBufferSelection: one view's editing state of a buffer besides the characters: the
// selection, the snippet fields of an inserted snippet, regions kept under a key, the folds and
// the cache of the match-selection highlight. All of it follows every edit of the buffer.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/callbacks/callback_list.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/fold_data.h"
#include "text/buffer/selection/region_entry.h"
#include "text/buffer/selection/snippet_points.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TextBuffer;
struct keyed_entry_form;
struct selection_snapshot;

class TextBufferSelection : public ref_counted {
public:
    // Made by TextBuffer::add_selection, which registers it.
    explicit TextBufferSelection(SP<TextBuffer> buffer);

    // delta > 0: delta characters inserted at pos; delta <= 0: [pos, pos - delta] erased. stay
    // keeps a caret at pos in front of inserted text.
    void adjust_for_edit(int64_t pos, int64_t delta, bool stay);
    // adjust_for_edit for len characters inserted at each of positions (ascending), the last
    // first, carets following; only while follows_inserts_at_once (no snippet fields under way).
    void adjust_for_inserts(const std::vector<int64_t>& positions, int64_t len);
    bool follows_inserts_at_once() const { return points_.points.empty() && snippet_area_.empty(); }

    // Selects the current field's regions and hands its transforms to the buffer as mirrors.
    void select_current_field();
    // Ends snippet field mode.
    void clear_fields();
    // Ends snippet field mode when a selection region has left the snippet area.
    void check_fields();
    // Selected text inside a fold leaves the selection; a caret stays at the fold's end.
    void set_folds(SP<FoldData> folds);
    void add_callback(const void* owner, std::function<void()> callback);
    void remove_callbacks(const void* owner) { callbacks_.remove_owner(owner); }
    // Runs the callbacks added here; the buffer does so whenever it reports a selection change.
    void run_callbacks() { notify_callbacks(callbacks_); }

    // The match-selection highlight: the occurrences of the pattern near the visible text,
    // searched again only where the cache does not reach.
    void set_match_pattern(const std::u32string& pattern);
    const region_set& match_regions(text_region visible);
    bool match_stale() const { return match_stale_; }

    // What undo records of this selection and puts back.
    selection_snapshot snapshot() const;
    void restore(const selection_snapshot& snapshot);

    region_set& regions() { return selection_; }
    const region_set& regions() const { return selection_; }
    snippet_point_set& points() { return points_; }
    snippet_field_set& fields() { return fields_; }
    region_set& snippet_area() { return snippet_area_; }
    keyed_region_map& keyed_regions() { return keyed_regions_; }
    const SP<FoldData>& folds() const { return folds_; }
    TextBuffer& buffer() const { return *buffer_; }

protected:
    ~TextBufferSelection() override;

private:
    SP<TextBuffer> buffer_;
    region_set selection_;
    snippet_point_set points_;
    snippet_field_set fields_;
    region_set snippet_area_;
    keyed_region_map keyed_regions_;
    // The entry forms of the last snapshot, which the next one shares while they still match.
    mutable std::shared_ptr<const std::vector<keyed_entry_form>> keyed_forms_;
    callback_list<void()> callbacks_;
    SP<FoldData> folds_;
    std::u32string match_pattern_;
    bool match_stale_ = false;
    region_set match_regions_;
    text_region match_searched_{0, 0, -1.0};
};
