// Change batches: the source's notifications keep the slots consistent at once, and the end of the
// outermost batch places every row, realises the rows that came into view and animates the batch.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/remove_animation.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

namespace {

// The cast is not checked: whatever is registered as "position.y" on a row has to be a
// position_animation.
position_animation* running_vertical(control& c) {
    return static_cast<position_animation*>(c.find_animation("position.y"));
}

// Where a row is going: the end of its running vertical animation, else its top.
double place_of(control& c) {
    // A row shown at 55 on its way from 40 to 80 answers 80, so a new batch compares destinations
    // and not passing positions.
    position_animation* a = running_vertical(c);
    return a && !a->track().empty() ? a->track().end_value() : c.bounds().y0;
}

void move_to_y(control& c, double y) {
    const rect& b = c.bounds();
    c.set_position({b.x0, y});
}

} // namespace

void table_control::begin_changes() {
    // Only the outermost call stamps the time and clears the flags. Nested notifications thus
    // share one start time, and their animations run in step.
    if (++change_depth_ == 1) {
        change_time_ = animation_time();
        animate_batch_ = false;
        batch_changed_ = false;
    }
}

void table_control::end_changes() {
    // finish_batch() lowers the depth itself, near its end, so changes it makes on the way count
    // as nested and do not finish the batch again.
    if (change_depth_ == 1 && batch_changed_)
        finish_batch();
    else
        change_depth_ = std::max(0, change_depth_ - 1);
}

void table_control::ensure_batch_change(bool animate) {
    batch_changed_ = true;
    // One animated change is enough to animate the whole batch; a later change without animation
    // does not take that back.
    if (animate)
        animate_batch_ = true;
}

void table_control::rows_inserted(int32_t a, int32_t n, bool animate) {
    if (n < 1)
        return;
    drag_rows_inserted(a, n);
    begin_changes();
    ensure_batch_change(animate);
    const int32_t count = slot_count();
    // An insertion strictly inside the slots keeps their number: as many slots drop off the end as
    // fresh ones go in. With slots for rows 10 to 17 and 3 rows inserted at 12, rows 15 to 17
    // leave and three empty slots start at index 2.
    if (first_slot_row_ < a && a < first_slot_row_ + count) {
        const int32_t m = std::min(n, first_slot_row_ + count - a);
        const bool leave_animated = animating();
        for (int32_t i = count - m; i < count; ++i) {
            SP<table_row>& row = row_slots_[size_t(i)].row;
            if (!row)
                continue;
            if (leave_animated)
                departing_rows_.push_back(row);
            else
                remove_child(row.get());
        }
        row_slots_.resize(size_t(count - m));
        row_slot fresh;
        fresh.is_new = animate;
        row_slots_.insert(row_slots_.begin() + (a - first_slot_row_), size_t(m), fresh);
        rows_moved_ = true;
        // The slot count has not changed, so realise_rows() may see nothing to do; this flag gets
        // the empty slots filled anyway.
        refill_pending_ = true;
    }
    // Rows inserted at or above the first slot only renumber the slots. The shift in position is
    // summed up here and applied once when the batch ends.
    if (first_slot_row_ >= a) {
        first_slot_row_ += n;
        position_shift_ += n * row_height_;
    }
    // Moving the anchor row along keeps the same rows in view, since scroll_position() is computed
    // from it.
    if (scroll_anchor_row_ >= a)
        scroll_anchor_row_ += n;
    if (expansion_.row >= a)
        expansion_.row += n;
    if (widest_row_ >= a)
        widest_row_ += n;
    measure_changed_ = true;
    // Without a row height, or with slots that no longer start at the first visible row, the whole
    // window has to be worked out again.
    if (row_height_ == 0 || first_slot_row_ != first_visible_row_)
        resync_slots_ = true;
    end_changes();
}

void table_control::rows_removed(int32_t a, int32_t n, bool animate) {
    if (n < 1)
        return;
    drag_rows_removed(a, n);
    begin_changes();
    ensure_batch_change(animate);
    const double h = row_height_;
    // Read after begin_changes(), which sets the time when this call opens the batch.
    const double t0 = change_time_;
    // The removed range is cut to the slots: removing 3 rows at 12 from slots starting at 10 gives
    // indices 2 up to, not including, 5. A range wholly outside gives begin >= end and touches no
    // slot.
    const int32_t begin = std::max(a - first_slot_row_, 0);
    const int32_t end = std::min(a + n - first_slot_row_, slot_count());
    if (begin < end) {
        const bool leave_animated = animating();
        control* above = begin > 0 ? row_slots_[size_t(begin - 1)].row.get() : nullptr;
        // Rows of a closing subtree slide back under the row that closes.
        if (control* closing = expanded_row_over(a))
            above = closing;
        for (int32_t i = begin; i < end; ++i) {
            // Holds its own reference, so the row outlives its removal from the children within
            // this pass.
            SP<table_row> row = row_slots_[size_t(i)].row;
            if (!row)
                continue;
            if (!leave_animated) {
                remove_child(row.get());
                continue;
            }
            const rect& b = row->bounds();
            if (change_style == expand_collapse) {
                const int32_t k = first_slot_row_ + i - a;
                row->add_animation(std::make_unique<remove_animation>(*row, t0 + 0.15));
                auto slide = std::make_unique<position_animation>(*row, 1);
                slide->add_key(t0, b.y0);
                // The target is the row's old place moved up by n rows: with 3 rows removed at 12,
                // row 13 has k = 1 and slides to the place of row 10.
                slide->add_key(t0 + 0.15, (k + a - n) * h);
                row->add_animation(std::move(slide));
                if (above)
                    row->set_clip_parent(above);
            } else {
                row->add_animation(std::make_unique<remove_animation>(*row, t0 + 0.1));
                auto slide = std::make_unique<position_animation>(*row, 0);
                slide->add_key(t0, b.x0);
                slide->add_key(t0 + 0.1, b.x0 + width());
                row->add_animation(std::move(slide));
            }
        }
        // The slots go at once, but animated rows remain children and play their slide without
        // belonging to a row number any more.
        row_slots_.erase(row_slots_.begin() + begin, row_slots_.begin() + end);
        rows_moved_ = true;
        resync_slots_ = true;
    }
    // Only the removed rows above the first slot count towards the shift. With slots from 10 and
    // rows 8 to 11 removed, old row 12 becomes row 8 in the first slot; it is shifted by two
    // heights here, and the other two are left for the batch's end to move it through.
    if (first_slot_row_ >= a + n) {
        first_slot_row_ -= n;
        position_shift_ -= n * h;
    } else if (a < first_slot_row_) {
        position_shift_ -= (first_slot_row_ - a) * h;
        first_slot_row_ = a;
    }
    if (scroll_anchor_row_ >= a + n) {
        scroll_anchor_row_ -= n;
    } else if (scroll_anchor_row_ >= a) {
        // The row the view was anchored to is gone: the view stays where it was.
        const vec2 p = scroll_position();
        scroll_anchor_free_ = true;
        scroll_anchor_row_ = -1;
        scroll_anchor_x_ = p.x;
        scroll_anchor_y_ = p.y;
    }
    if (expansion_.row >= a + n)
        expansion_.row -= n;
    else if (expansion_.row >= a)
        expansion_.row = -1;
    // Losing the widest row resets the width to 0 and asks update_widest_row() to search again.
    // That search covers realised rows only, so the new width may be less than that of a row out
    // of view.
    if (widest_row_ >= a + n) {
        widest_row_ -= n;
    } else if (widest_row_ >= a) {
        widest_row_ = -1;
        widest_row_width_ = 0;
        widest_lost_ = true;
    }
    measure_changed_ = true;
    end_changes();
}

void table_control::rows_changed(int32_t a, int32_t n) {
    if (n <= 0)
        return;
    begin_changes();
    batch_changed_ = true;
    const int32_t begin = std::max(a - first_slot_row_, 0);
    // Only realised slots are rebuilt; a changed row out of view gets a fresh cell when it is next
    // realised.
    const int32_t end = std::min(a + n - first_slot_row_, slot_count());
    for (int32_t i = begin; i < end; ++i) {
        row_slot& slot = row_slots_[size_t(i)];
        if (slot.row) {
            remove_child(slot.row.get());
            slot.row = nullptr;
        }
        const int32_t r = first_slot_row_ + i;
        // There can be more slots than rows left, so slots past the source's end stay empty.
        if (r < data_source_->row_count()) {
            SP<control> cell = data_source_->create_cell(r, slot.is_new);
            if (cell)
                realise_row(r, cell.get());
        }
        row_slots_[size_t(i)].is_new = false;
    }
    end_changes();
}

void table_control::all_rows_changed() {
    if (change_depth_ == 0) {
        // The slots are the only rows with controls, so rebuilding them covers the whole table.
        rows_changed(first_slot_row_, slot_count());
        return;
    }
    batch_changed_ = true;
    // Inside a batch, row numbers may still change; the rebuild waits until the slots are settled,
    // and several requests become one.
    reload_pending_ = true;
}

// Outside a batch the owner hears of it at once; inside, once when the batch ends.
void table_control::selection_changed_now_or_at_batch_end() {
    if (change_depth_ == 0) {
        if (handler_)
            handler_->selection_changed();
        return;
    }
    batch_changed_ = true;
    selection_notice_pending_ = true;
}

void table_control::row_selected(int32_t r) {
    // A dragged row has been taken out of its slot, so row_control() would not find it. A row
    // without a control is skipped, but the selection notice still goes out.
    table_row* row = r == drag_row_ ? drag_control_.get() : row_control(r);
    if (row) {
        row->set_selected(true, true);
        row->set_highlighted(data_source_->is_highlighted(r), true);
    }
    selection_changed_now_or_at_batch_end();
}

void table_control::row_deselected(int32_t r) {
    table_row* row = r == drag_row_ ? drag_control_.get() : row_control(r);
    if (row) {
        // The highlight is dropped without asking the source, unlike on selection.
        row->set_highlighted(false, true);
        row->set_selected(false, true);
    }
    selection_changed_now_or_at_batch_end();
}

// The steps depend on their order: known shifts come off first, then rows are sent to their
// places, then slots are refilled, and only then are widths and the measure taken. The depth stays
// at 1 throughout, so nested notifications cannot start this again.
void table_control::finish_batch() {
    const double t0 = change_time_;
    const double h = row_height_;
    const bool animate = animating();
    const bool sideways = change_style == slide_sideways;

    // Rows pushed out of the slots slide down past the realised rows and go.
    if (!departing_rows_.empty()) {
        double m = departing_rows_.front()->bounds().y0;
        for (const SP<table_row>& row : departing_rows_)
            m = std::min(m, row->bounds().y0);
        // All departing rows move by the same distance, which takes the topmost one to the end of
        // the slots. With 8 slots from row 10 at height 20 the end is 360; a topmost row at 300
        // gives a distance of 60.
        const double e = (slot_count() + first_slot_row_) * h - m;
        const double end = t0 + (sideways ? 0.1 : 0.15);
        for (const SP<table_row>& row : departing_rows_) {
            const double y0 = row->bounds().y0;
            row->add_animation(std::make_unique<remove_animation>(*row, end));
            auto slide = std::make_unique<position_animation>(*row, 1);
            slide->add_key(t0, y0);
            slide->add_key(end, y0 + e);
            row->add_animation(std::move(slide));
        }
        departing_rows_.clear();
    }

    // Applied to the bounds and to the keys of a running slide alike, so renumbering is not
    // mistaken for movement. After 3 rows of height 20 go in above, rows jump by 60 and already
    // stand at their targets in the next step.
    if (position_shift_ != 0) {
        for (row_slot& slot : row_slots_) {
            if (!slot.row)
                continue;
            move_to_y(*slot.row, slot.row->bounds().y0 + position_shift_);
            if (position_animation* a = running_vertical(*slot.row))
                a->track().shift_values(position_shift_);
        }
        position_shift_ = 0;
        rows_moved_ = true;
    }

    if (rows_moved_) {
        for (int32_t i = 0; i < slot_count(); ++i) {
            table_row* row = row_slots_[size_t(i)].row.get();
            if (!row)
                continue;
            // A running row drag keeps its room among the rows.
            const double target = drag_place_of(first_slot_row_ + i);
            if (!animate) {
                row->cancel_animation("position.y");
                move_to_y(*row, target);
                continue;
            }
            const double from = place_of(*row);
            if (from == target)
                continue;
            auto slide = std::make_unique<position_animation>(*row, 1);
            slide->add_key(t0, from);
            // Rows moving up close a gap, so they wait the 0.1 that removed rows take to slide out
            // sideways; rows moving down start at once.
            if (from > target && sideways) {
                slide->add_key(t0 + 0.1, from);
                slide->add_key(t0 + 0.2, target);
            } else {
                slide->add_key(t0 + (sideways ? 0.1 : 0.15), target);
            }
            row->add_animation(std::move(slide));
        }
    }

    if (resync_slots_) {
        resync_slots_ = false;
        // Holds only for the realise_rows() call below and goes back to -1 right after it.
        if (animate)
            refill_from_ = slot_count();
        if (first_slot_row_ != first_visible_row_) {
            // The view jumps: nothing slides out of a place the user no longer sees.
            refill_from_ = -1;
            // Collected first, since removing a child while walking the sibling chain would break
            // the walk.
            control_list leaving;
            for (control* c = first_child(); c; c = c->next_sibling())
                if (c->find_animation("_remove"))
                    leaving.push_back(SP<control>(c));
            for (const SP<control>& c : leaving)
                remove_child(c.get());
        }
        // True means the slots were rebuilt and the missing rows realised with them, so the
        // separate refill is no longer needed.
        if (realise_rows())
            refill_pending_ = false;
        refill_from_ = -1;
    }

    if (refill_pending_) {
        refill_pending_ = false;
        realise_missing_rows();
    }

    if (reload_pending_) {
        reload_pending_ = false;
        // Runs as a nested change: the depth goes from 1 to 2 and back, so the end_changes() in
        // there only counts down.
        rows_changed(first_slot_row_, slot_count());
    }

    // Has to come before the two checks below, because a new widest row sets both of their flags.
    update_widest_row();
    if (widths_changed_) {
        widths_changed_ = false;
        fit_row_widths();
    }

    if (measure_changed_) {
        measure_changed_ = false;
        if (scroll_host_) {
            const vec2 size = content_size();
            // An unchanged size, apart from rounding noise, spares the area a layout.
            if (std::abs(size.x - width()) >= 1e-10 || std::abs(size.y - height()) >= 1e-10) {
                if (animate && change_style == expand_collapse) {
                    // The size changes over the same 0.15 as the rows' slides, so the content's
                    // end moves together with them.
                    const target_size_keyframe keys[2] = {{t0, {width(), height()}}, {t0 + 0.15, size}};
                    scroll_host_->animate_target_size(keys, 2);
                    // The area lays out now, at the first key's size: rows inserted or removed
                    // above the view moved the scroll position, and until the area reads it again
                    // the frame would show other rows than the ones the view is anchored to.
                    if (parent())
                        parent()->child_measure_changed(this);
                } else {
                    scroll_host_->cancel_target_size_animation();
                    if (parent())
                        parent()->child_measure_changed(this);
                }
            }
        }
    }

    animate_batch_ = false;
    batch_changed_ = false;
    // The style and the expansion hold for one batch only and have to be set anew for the next.
    change_style = slide_sideways;
    expansion_ = {};
    change_depth_ = std::max(0, change_depth_ - 1);

    // Told once the batch is over: an owner that changes the rows in answer starts a batch of its
    // own, and one that lets the table go does not pull it away from under this call.
    if (selection_notice_pending_) {
        selection_notice_pending_ = false;
        if (handler_) {
            const SP<table_control> keep(this);
            handler_->selection_changed();
        }
    }
}
