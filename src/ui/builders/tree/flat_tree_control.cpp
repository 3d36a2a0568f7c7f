// The flat tree control, its rows' geometry and their disclosure buttons.
#include "ui/builders/tree/flat_tree_control.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/control_settings.h"

namespace {

// Writes go through the setters, so a changed value also marks the made rows for layout. The
// closing values, 8 and true, equal the initial values of indent_ and indent_top_level_ and should
// change along with them.
property_table make_tree_properties() {
    property_table table;
    register_property<flat_tree_control, int32_t>(
        table, "indent", [](const flat_tree_control& t) { return t.indent(); },
        [](flat_tree_control& t, int32_t v) { t.set_indent(v); }, 8);
    register_property<flat_tree_control, bool>(
        table, "indent_top_level", [](const flat_tree_control& t) { return t.indent_top_level(); },
        [](flat_tree_control& t, bool v) { t.set_indent_top_level(v); }, true);
    return table;
}

} // namespace

// --- Disclosure button ---

flat_disclosure_button_control::flat_disclosure_button_control(flat_tree_control* tree) : tree_(tree) {
    set_class("disclosure_button_control");
}

const control_class_info& flat_disclosure_button_control::class_record() {
    static const control_class_info record = make_class_record(
        "flat_disclosure_button_control", property_table(), &button_control::class_record());
    return record;
}

const control_class_info& flat_disclosure_button_control::get_class_record() const {
    return class_record();
}

// --- Row ---

flat_tree_row::flat_tree_row(flat_tree_control* tree, control* cell, const char* class_text, int32_t depth)
    : table_row(tree, cell, class_text), depth_(depth), tree_control_(tree) {}

const control_class_info& flat_tree_row::class_record() {
    static const control_class_info record =
        make_class_record("flat_tree_row", property_table(), &table_row::class_record());
    return record;
}

const control_class_info& flat_tree_row::get_class_record() const {
    return class_record();
}

// Holds the button without making it a child; create_row and end_changes attach it according to
// whether the item has children. An earlier button is detached first, because the assignment below
// gives up the row's reference to it.
void flat_tree_row::set_disclosure_button(SP<flat_disclosure_button_control> button) {
    if (disclosure_button_ && disclosure_button_->parent() == this)
        remove_child(disclosure_button_.get());
    disclosure_button_ = std::move(button);
}

double flat_tree_row::level() const {
    // With top-level indentation off, depths 0 and 1 share level 0 and deeper ones move one step
    // left: at an indent of 8, depth 2 gives 8 pixels instead of 16. The depth test keeps depth 0
    // from becoming -1.
    const int32_t levels = depth_ > 0 && !tree_control_->indent_top_level() ? depth_ - 1 : depth_;
    return double(tree_control_->indent()) * levels;
}

measure_result flat_tree_row::measure(vec2 available) {
    measure_result m;
    control* content = cell();
    if (!content) {
        m.minimum = {0, 0};
        m.preferred = {0, 0};
        return m;
    }
    const rect& pad = tree_control_->row_padding();
    const double offset = tree_control_->indent_offset();
    const double bx = content->anchor_point().x;
    const measure_result c = content->measure({available.x - (offset + level() - bx), available.y});
    vec2 size = c.preferred;
    // An axis on which the content prefers 0 falls back to its present size, independently of the
    // other axis.
    if (size.x == 0)
        size.x = content->width();
    if (size.y == 0)
        size.y = content->height();
    m.minimum = c.minimum;
    m.maximum = c.maximum;
    // Padding of 2 on both sides, level 16, offset 20, anchor 4 and content 100 wide give a width
    // of 136. The left-hand terms are those of x in on_layout, so change the two together.
    m.preferred = {pad.x0 + pad.x1 + level() + offset - bx + size.x, size.y + pad.y0 + pad.y1};
    return m;
}

vec2 flat_tree_row::anchor_point() {
    control* content = cell();
    if (!content)
        return {0, height()};
    const vec2 inner = content->anchor_point();
    // The bounds come from the last layout: an anchor of {3, 12} in content placed at {20, 2}
    // gives {23, 14}.
    return {inner.x + content->bounds().x0, inner.y + content->bounds().y0};
}

void flat_tree_row::on_layout() {
    themed_control::on_layout();
    const rect& pad = tree_control_->row_padding();
    const double offset = tree_control_->indent_offset();
    // Content that draws its text past its own left edge (an icon, a margin) is pulled left so the
    // text itself lines up with the level.
    control* content = cell();
    const double bx = content ? content->anchor_point().x : 0;
    double x = offset + level() + pad.x0 - bx;
    if (disclosure_button_) {
        const vec2 u = disclosure_button_->measure({width() - x, height() - height() / 2}).preferred;
        // The button ends one scaled pixel, rounded, before the content: with x at 34, a scale of
        // 1 and a button 10 wide, it spans 23 to 33.
        double left = x - std::round(ui_scale) - u.x;
        const double top = std::floor((height() - u.y) / 2);
        // A top-level row that is not indented starts its content at the padding, without the
        // offset, and its button is placed with its right edge at 0, just outside the row.
        // disclosure_clicked ignores such rows too.
        if (depth_ == 0 && !tree_control_->indent_top_level()) {
            left = -u.x;
            x = pad.x0 + level() - bx;
        }
        disclosure_button_->set_bounds({left, top, left + u.x, top + u.y});
    } else if (depth_ == 0 && !tree_control_->indent_top_level()) {
        x = pad.x0 + level() - bx;
    }
    if (content)
        content->set_bounds({x, pad.y0, width() - pad.x1, height() - pad.y1});
}

void flat_tree_row::on_window_changed() {
    table_row::on_window_changed();
    // A button that is not a child is not reached through the row's children, yet on_layout still
    // measures it, so theme and window are passed to it directly.
    if (disclosure_button_ && disclosure_button_->parent() != this) {
        disclosure_button_->set_theme(theme());
        disclosure_button_->set_window(window());
    }
}

// --- Control ---

flat_tree_control::flat_tree_control(SP<flat_tree_data_source> tree, const char* table_class,
                                     std::string row_class)
    : table_control(SP<table_data_source>(new expandable_tree_data_source(std::move(tree))), table_class,
                    std::move(row_class), true) {
    source_ = SP<expandable_tree_data_source>(static_cast<expandable_tree_data_source*>(&data_source()));
    source_->set_subscriber(this);
    // create_row is virtual and reads source_, so rows can be made only after the base is
    // constructed and source_ is set.
    realise_rows();
}

const control_class_info& flat_tree_control::class_record() {
    static const control_class_info record =
        make_class_record("flat_tree_control", make_tree_properties(), &table_control::class_record());
    return record;
}

const control_class_info& flat_tree_control::get_class_record() const {
    return class_record();
}

// Indentation is worked out in on_layout through level(), so marking the made rows is enough;
// slots without a row are passed over.
void flat_tree_control::relayout_rows() {
    for (const row_slot& slot : row_slots())
        if (slot.row)
            slot.row->mark_layout_dirty();
}

void flat_tree_control::set_indent(int32_t pixels) {
    const auto scaled = int32_t(ui_scaled(pixels));
    if (scaled == indent_)
        return;
    indent_ = scaled;
    relayout_rows();
}

void flat_tree_control::set_indent_top_level(bool on) {
    if (on == indent_top_level_)
        return;
    indent_top_level_ = on;
    relayout_rows();
}

void flat_tree_control::expand_if_collapsed(int32_t row, bool animate) {
    if (!source_->is_expanded(row))
        source_->expand(row, animate);
}

void flat_tree_control::collapse_if_expanded(int32_t row, bool animate) {
    if (source_->is_expanded(row))
        source_->collapse(row, animate);
}

SP<table_row> flat_tree_control::create_row(int32_t row, control* cell) {
    SP<flat_tree_row> tree_row(new flat_tree_row(this, cell, row_class().c_str(), source_->row_depth(row)));
    SP<flat_disclosure_button_control> button(new flat_disclosure_button_control(this));
    // The callback belongs to the button, so it captures a plain pointer; an owning one would make
    // the button keep itself alive.
    button->set_on_click_with_modifiers(
        [this, b = button.get()](uint32_t modifiers, click_source) { disclosure_clicked(*b, modifiers); });
    button->set_layer(1);
    tree_row->set_disclosure_button(button);
    const bool has_children = source_->row_has_children(row);
    if (has_children)
        tree_row->add_child(button.get());
    const bool expanded = source_->is_expanded(row);
    tree_row->set_attributes(tree_expanded_attribute, expanded, false);
    button->set_attributes(tree_expanded_attribute, expanded, false);
    if (has_children)
        tree_row->add_attributes(tree_expandable_attribute, false);
    return tree_row;
}

int32_t flat_tree_control::row_span(int32_t row) {
    if (row < first_slot_row() || row >= first_slot_row() + slot_count())
        return 0;
    // With made rows 100 to 119, row 105 answers 20 for 50 descendants and 3 for 3, while row 120
    // has already been answered with 0.
    const int32_t descendants = source_->tree().descendant_count(source_->item_of_row(row));
    if (descendants == -1)
        return 1;
    return std::min(descendants, slot_count());
}

void flat_tree_control::disclosure_clicked(flat_disclosure_button_control& button, uint32_t modifiers) {
    // The button stores no row number, and rows shift as others open and close, so the row is
    // looked up from the button's present position, one pixel below its top and relative to this
    // control.
    const double y = button.bounds_in_window().y0 + 1 - bounds_in_window().y0;
    const int32_t row = row_at_y(y);
    if (row < 0)
        return;
    if (!indent_top_level_ && source_->row_depth(row) == 0)
        return;
    const bool expanded = source_->is_expanded(row);
    if (modifiers & px_mod_alt) {
        if (expanded)
            collapse_recursive(row);
        else
            expand_recursive(row);
        return;
    }
    const bool animate = ui_control_settings.tree_animation_enabled;
    if (expanded)
        source_->collapse(row, animate);
    else
        source_->expand(row, animate);
}

void flat_tree_control::end_changes() {
    // The base closes its bracket first, so that change_depth() tells whether this was the
    // outermost one; inside an open batch, more changes may still follow.
    table_control::end_changes();
    if (change_depth() != 0)
        return;
    for (int32_t i = 0; i < slot_count(); ++i) {
        // The cast relies on create_row, which makes a flat_tree_row for each row. Slot i holds
        // row first_slot_row() + i.
        auto* row = static_cast<flat_tree_row*>(row_slots()[size_t(i)].row.get());
        if (!row || !row->disclosure_button())
            continue;
        const bool has_children = source_->row_has_children(first_slot_row() + i);
        control* button = row->disclosure_button();
        if (has_children && button->parent() != row) {
            row->add_child(button);
            row->add_attributes(tree_expandable_attribute, false);
        } else if (!has_children && button->parent() == row) {
            // The row still owns the button through disclosure_button_, so it can be attached
            // again later.
            row->remove_child(button);
            row->remove_attributes(tree_expandable_attribute, false);
        }
    }
}
