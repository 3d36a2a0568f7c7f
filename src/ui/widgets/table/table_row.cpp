// The row control: its class record, cell, looks, padding, clipping while it slides, hit testing and
// hover.
#include "ui/widgets/table/table_row.h"

#include "render/px_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_table.h"
#include "ui/controls/tree/slot_child.h"
#include "ui/widgets/table/table_control.h"

// Wraps one cell in a row control that takes its padding, width mode and hover handler from the
// table. Measuring adds the padding around the cell and layout places the cell inside the same
// padding, so both must use the same values. While a row slides, its clip comes either from
// another row or from a fixed y; setting one source clears the other. Painting asks clip_rect for
// the visible part, and that call also drops a clip whose slide has ended.
table_row::table_row(table_control* table, control* cell, const char* class_text)
    : table_(table), cell_(cell) {
    set_class(class_text);
    if (cell_)
        add_child(cell_.get());
}

const control_class_info& table_row::class_record() {
    static const control_class_info record =
        make_class_record("table_row", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& table_row::get_class_record() const {
    return class_record();
}

void table_row::set_cell(control* cell) {
    if (replace_slot_child(*this, cell_, cell))
        mark_layout_dirty();
}

void table_row::set_selected(bool on, bool animate) {
    selected_ = on;
    set_attributes(row_selected_attribute, on, animate);
}

void table_row::set_highlighted(bool on, bool animate) {
    set_attributes(row_highlighted_attribute, on, animate);
}

void table_row::set_clip_parent(control* row) {
    clip_parent_ = row;
    clip_bottom_ = 0;
}

void table_row::set_clip_bottom(double y) {
    clip_bottom_ = y;
    clip_parent_ = nullptr;
}

// Both clip sources are in the table's coordinates, so subtracting the row's top gives row
// coordinates: with the top at 100 and the edge at 120, only y from 20 down shows. The edge is
// worked out afresh on each call, as the row moves.
bool table_row::clip_rect(rect& out) {
    const bool sliding = find_animation("position.y") != nullptr;
    const double top = bounds().y0;
    if (clip_parent_) {
        if (!sliding) {
            clip_parent_ = nullptr;
            return false;
        }
        const double parent_bottom = clip_parent_->bounds().y1;
        // The row has slid clear of the other one for now; clip_parent_ stays set until the
        // animation is gone.
        if (parent_bottom <= top)
            return false;
        out = {0, parent_bottom - top, width(), height()};
        return true;
    }
    // Zero stands for no clip, so a clip edge at exactly y 0 has no effect.
    if (clip_bottom_ != 0) {
        if (!sliding) {
            clip_bottom_ = 0;
            return false;
        }
        out = {0, clip_bottom_ - top, width(), height()};
        return true;
    }
    return false;
}

bool table_row::needs_own_paint_scope() {
    rect unused;
    return clip_rect(unused);
}

void table_row::draw(px_render_context& context, rect clip) {
    rect visible;
    if (clip_rect(visible)) {
        // Drawn in the row's own scope, so the clip holds for the cell painted after it.
        context.clip_rect(visible);
    }
    themed_control::draw(context, clip);
}

measure_result table_row::measure(vec2 available) {
    measure_result m;
    if (!cell_) {
        m.minimum = {0, 0};
        m.preferred = {0, 0};
        return m;
    }
    m = cell_->measure(available);
    // A cell that reports no preferred size counts with its current size, axis by axis, before the
    // padding goes on: height 20 with padding 1 above and below gives 22.
    if (m.preferred.x == 0)
        m.preferred.x = cell_->width();
    if (m.preferred.y == 0)
        m.preferred.y = cell_->height();
    const rect& padding = table_->row_padding();
    m.preferred.x += padding.x0 + padding.x1;
    m.preferred.y += padding.y0 + padding.y1;
    return m;
}

void table_row::on_layout() {
    themed_control::on_layout();
    if (!cell_)
        return;
    const rect& padding = table_->row_padding();
    if (table_->fill_viewport_width) {
        cell_->set_bounds({padding.x0, padding.y0, width() - padding.x1, height() - padding.y1});
    } else {
        // Only the position is set here, so the cell keeps its own size.
        cell_->set_position({padding.x0, padding.y0});
    }
}

bool table_row::hit_test(vec2& point) {
    // The strip above the clip edge is not drawn during the slide, so it takes no hits either.
    if (clip_bottom_ != 0 && point.y < clip_bottom_ - bounds().y0)
        return false;
    return themed_control::hit_test(point);
}

void table_row::controls_at_point(vec2 point, control_list& list) {
    if (!visible())
        return;
    list.emplace_back(this);
    update_layout();
    for (control* child = last_child(); child; child = child->prev_sibling()) {
        vec2 inner{point.x - child->bounds().x0, point.y - child->bounds().y0};
        // The cell gets the point without a bounds or hit test; other children must pass both.
        if (child == cell_.get()) {
            child->controls_at_point(inner, list);
            continue;
        }
        if (child->bounds().contains(point) && child->hit_test(inner))
            child->controls_at_point(inner, list);
    }
}

bool table_row::mouse_enter() {
    // The small step below the row's top keeps rounding at the shared edge from naming the row
    // above.
    if (table_->handler())
        table_->handler()->row_hovered(table_->row_at_y(bounds().y0 + 0.0001));
    return themed_control::mouse_enter();
}

bool table_row::mouse_exit() {
    if (table_->handler())
        table_->handler()->row_hovered(-1);
    return themed_control::mouse_exit();
}
