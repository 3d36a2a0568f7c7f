// Making a realised row: its looks, the row height it may measure, the widest row, its place (which a
// running row drag shifts) and the entry animation of the batch that brought it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

// Turns a row number and a cell into a placed row control, and decides whether its arrival is
// animated. Realising a row adds it to the table, measures it, works out its place from the shared
// row height and a running drag, and then stores it as the dragged row or in its slot; a row that
// fits neither is taken out again after measuring. Entry animations need a batch that animates and
// both animation switches on. The change style and the slots' new flags choose the movement, so
// they must be set before rows are realised.
bool table_control::animating() const {
    return animate_batch_ && animations_enabled && ui_control_settings.animation_enabled;
}

void table_control::note_expansion(int32_t row, int32_t count) {
    change_style = expand_collapse;
    expansion_ = {expand_collapse, row, count};
}

table_row* table_control::expanded_row_over(int32_t r) {
    const int32_t anchor = expansion_.row;
    if (expansion_.style != expand_collapse || anchor < 0 || r <= anchor)
        return nullptr;
    // count includes the expanded row itself, hence the - 1. With anchor 4, a count of 4 and a
    // span of at least 3, rows 5 to 7 belong to it.
    const int32_t span = std::min(row_span(anchor), expansion_.count - 1);
    return r <= anchor + span ? row_control(anchor) : nullptr;
}

void table_control::realise_row(int32_t r, control* cell) {
    SP<table_row> row = create_row(r, cell);
    row->set_selected(data_source_->is_selected(r), false);
    row->set_highlighted(data_source_->is_highlighted(r), false);
    // Added first so that the row is themed in its place before it is measured.
    add_child(row.get());

    // All rows share one height, taken from the first row realised while it is still 0. It must be
    // known before the place below is computed.
    if (row_height_ == 0) {
        row_height_ = snapped_row_height(*row);
        resync_slots_ = true;
    }
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const double preferred_width = row->measure({unbounded, unbounded}).preferred.x;
    if (preferred_width > widest_row_width_) {
        widest_row_width_ = preferred_width;
        widest_row_ = r;
        measure_changed_ = true;
        widths_changed_ = true;
    } else if (widest_row_ == r) {
        // The row that held the record no longer exceeds it, so another row may now be the widest.
        // The record is dropped and flagged as lost rather than kept at a stale width.
        widest_row_ = -1;
        widest_row_width_ = 0;
        widest_lost_ = true;
    }

    const double h = row_height_;
    double y = r * h;
    // The same shift as drag_place_of() gives the other rows: with row 2 dragged to 5, rows 3 to 5
    // sit one height higher. The dragged row itself keeps its plain place.
    if (drag_row_ >= 0) {
        if (r > drag_row_ && r <= drag_target_)
            y -= h;
        else if (r >= drag_target_ && r < drag_row_)
            y += h;
    }
    double x = 0;
    const double w = content_width();

    const int32_t slot = r - first_slot_row_;
    const bool in_slots = slot >= 0 && slot < slot_count();
    const bool animate = animating();
    const double t0 = change_time_;
    std::unique_ptr<position_animation> vertical;
    if (in_slots && animate && row_slots_[size_t(slot)].is_new) {
        if (change_style == slide_sideways) {
            const double table_width = width();
            auto horizontal = std::make_unique<position_animation>(*row, 0);
            // The row waits beyond the right edge for 0.1 seconds and then slides in during the
            // next 0.1. x is set to the first key so that the bounds agree with the start of the
            // animation.
            horizontal->add_key(t0, table_width);
            horizontal->add_key(t0 + 0.1, table_width);
            horizontal->add_key(t0 + 0.2, 0);
            x = table_width;
            row->add_animation(std::move(horizontal));
        } else if (change_style == expand_collapse) {
            // first and last bound the unbroken run of new slots around this one.
            int32_t first = slot;
            int32_t last = slot;
            while (first > 0 && row_slots_[size_t(first - 1)].is_new)
                --first;
            while (last + 1 < slot_count() && row_slots_[size_t(last + 1)].is_new)
                ++last;
            // With slots 2 to 4 the only new ones, k is 3 for all of them: they start three
            // heights up and slide down together, keeping their spacing.
            int32_t k = 1;
            for (int32_t i = 0; i < last; ++i)
                if (row_slots_[size_t(i)].is_new)
                    ++k;
            vertical = std::make_unique<position_animation>(*row, 1);
            vertical->add_key(t0, y - k * h);
            vertical->add_key(t0 + 0.15, y);
            // A row of an expanded row's subtree shows only below that row while it slides out;
            // other new rows below the row before their run.
            if (table_row* under = expanded_row_over(r))
                row->set_clip_parent(under);
            else if (first > 0)
                if (table_row* above = row_slots_[size_t(first - 1)].row.get())
                    row->set_clip_parent(above);
        }
    }
    // Rows refilled at the bottom rise from below the realised range. With height 20, first row
    // 10, 8 slots and refill_from_ 6, slot 7 starts at 20 + 360 = 380 and ends at 340. This
    // replaces a vertical animation made above.
    if (in_slots && animate && refill_from_ != -1 && slot >= refill_from_) {
        const double s = (slot - refill_from_) * h + (slot_count() + first_slot_row_) * h;
        vertical = std::make_unique<position_animation>(*row, 1);
        vertical->add_key(t0, s);
        if (change_style == slide_sideways) {
            vertical->add_key(t0 + 0.1, s);
            vertical->add_key(t0 + 0.2, y);
        } else {
            vertical->add_key(t0 + 0.15, y);
        }
    }
    double top = y;
    if (vertical) {
        // The bounds start at the first key, so the row does not show at its final place before
        // the animation runs.
        top = vertical->track().keys().front().value;
        row->add_animation(std::move(vertical));
    }
    row->set_bounds({x, top, x + w, top + h});

    // The dragged row lives outside the slots. A new control for it takes over from the old one,
    // which must leave the table or both would be drawn.
    if (r == drag_row_) {
        if (drag_control_ && drag_control_->parent() == this)
            remove_child(drag_control_.get());
        drag_control_ = row;
    } else if (in_slots) {
        row_slots_[size_t(slot)].row = row;
    } else {
        remove_child(row.get());
    }
}
