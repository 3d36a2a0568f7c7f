// The table's class record, construction, row height, slots, viewport, scroll position, widths,
// measure and input.
#include "ui/widgets/table/table_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/table/table_move_command.h"
#include "ui/widgets/table/table_move_to_command.h"
#include "ui/widgets/table/table_row.h"

namespace {

// The entries go through the table's own setters, so a value set by name is scaled and laid out
// just like one set in code.
property_table make_table_properties() {
    property_table table;
    register_property<table_control, rect>(
        table, "row_padding", [](const table_control& t) { return t.row_padding(); },
        [](table_control& t, rect padding) { t.set_row_padding(padding); }, rect{1, 1, 1, 1});
    register_property<table_control, double>(
        table, "indent_offset", [](const table_control& t) { return t.indent_offset(); },
        [](table_control& t, double offset) { t.set_indent_offset(offset); }, 0.0);
    register_property<table_control, bool>(
        table, "dark_content", [](const table_control& t) { return t.dark_content(); },
        [](table_control& t, bool dark) { t.set_dark_content(dark); }, false);
    return table;
}

constexpr double unbounded = std::numeric_limits<double>::infinity();

} // namespace

// A deferred table neither subscribes nor realises rows here, which leaves both to whoever creates
// it. Otherwise the source has to be present, as it is used at once.
table_control::table_control(SP<table_data_source> data_source, const char* table_class,
                             std::string row_class, bool defer)
    : data_source_(std::move(data_source)), row_class_(std::move(row_class)) {
    set_class(table_class);
    if (!defer) {
        data_source_->set_subscriber(this);
        realise_rows();
    }
}

table_control::~table_control() {
    // The source holds a plain pointer to this table and may outlive it, so the pointer is cleared
    // here.
    if (data_source_)
        data_source_->set_subscriber(nullptr);
}

const control_class_info& table_control::class_record() {
    // Built on the first call and then shared by all tables; it names the themed control's record
    // as its base.
    static const control_class_info record =
        make_class_record("table_control", make_table_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& table_control::get_class_record() const {
    return class_record();
}

// --- Fields ---

void table_control::set_auto_rows(double n) {
    if (n == auto_rows_)
        return;
    auto_rows_ = n;
    if (parent())
        parent()->child_measure_changed(this);
}

void table_control::set_row_padding(const rect& padding) {
    // Padding comes in unscaled and is kept scaled, so the comparison below is between scaled
    // values.
    const rect scaled{ui_scaled(padding.x0), ui_scaled(padding.y0), ui_scaled(padding.x1),
                      ui_scaled(padding.y1)};
    if (scaled == row_padding_)
        return;
    row_padding_ = scaled;
    // With the height at 0 the new one always counts as a change, so rows are laid out again even
    // if the padding alters only their sides.
    row_height_ = 0;
    update_row_height();
}

void table_control::set_indent_offset(double offset) {
    const double scaled = ui_scaled(offset);
    if (scaled == indent_offset_)
        return;
    indent_offset_ = scaled;
    // The indent does not affect the row height, so laying out the realised rows again is enough.
    for (row_slot& slot : row_slots_)
        if (slot.row)
            slot.row->mark_layout_dirty();
}

// --- Row height and slots ---

double table_control::snapped_row_height(control& row) {
    const double s = dpi_scale();
    const double preferred = row.measure({content_width(), unbounded}).preferred.y;
    // Rounds to whole device pixels, so the edges of stacked rows stay on the pixel grid. A
    // preferred height of 20.3 at scale 1.5 is 30.45 pixels, rounded to 30, which gives 20.
    return std::round(preferred * s) / s;
}

// All rows share the height of row 0. It is measured on the realised row if there is one, else on
// a temporary sample; with no rows or no cell the height stays as it was.
void table_control::update_row_height() {
    if (data_source_->row_count() <= 0)
        return;
    double h = 0;
    if (first_slot_row_ == 0 && !row_slots_.empty() && row_slots_[0].row) {
        h = snapped_row_height(*row_slots_[0].row);
    } else {
        SP<control> cell = data_source_->create_cell(0, false);
        if (!cell)
            return;
        SP<table_row> sample = create_row(0, cell.get());
        // The sample is never added to the table's children, so it is given the theme explicitly
        // before it is measured.
        sample->set_theme(theme());
        h = snapped_row_height(*sample);
    }
    if (h == row_height_)
        return;
    row_height_ = h;
    const double w = content_width();
    for (int32_t i = 0; i < slot_count(); ++i) {
        table_row* row = row_slots_[size_t(i)].row.get();
        if (!row)
            continue;
        // Running slides aim at places computed with the old height and would pull the rows away
        // from the bounds set below.
        row->cancel_animation("position.y");
        row->cancel_animation("position.x");
        const double y = (first_slot_row_ + i) * h;
        row->set_bounds({0, y, w, y + h});
    }
    // Another height changes how many rows fit in the viewport, so the slots are worked out again
    // before the parent is told of the new measure.
    realise_rows();
    if (parent())
        parent()->child_measure_changed(this);
}

// Fits the slots to the viewport and answers whether they changed. Rows that stay in view keep
// their controls, the others are removed, and empty slots are filled.
bool table_control::realise_rows() {
    int32_t n = 1;
    if (row_height_ != 0) {
        const double rows = std::ceil((viewport_.y1 - viewport_.y0) / row_height_);
        // The extra slot covers a viewport that starts inside a row: 100 units at height 30 need 4
        // rows when aligned and can touch 5 otherwise. While the height is 0, a single slot is
        // kept.
        n = rows < 0 ? 0 : int32_t(rows) + 1;
    }
    if (first_slot_row_ == first_visible_row_ && slot_count() == n)
        return false;
    std::vector<row_slot> slots(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Finds the same row's slot in the old vector: with old slots from 10 and the view now at
        // 12, new slot 0 takes over old slot 2.
        const int32_t old = first_visible_row_ + i - first_slot_row_;
        if (old >= 0 && old < slot_count())
            slots[size_t(i)] = std::move(row_slots_[size_t(old)]);
    }
    // Kept rows were moved out above, so what the old vector still holds has left the window.
    for (row_slot& slot : row_slots_)
        if (slot.row)
            remove_child(slot.row.get());
    row_slots_ = std::move(slots);
    first_slot_row_ = first_visible_row_;
    realise_missing_rows();
    return true;
}

void table_control::realise_missing_rows() {
    const int32_t count = data_source_->row_count();
    for (int32_t i = 0; i < slot_count(); ++i) {
        row_slot& slot = row_slots_[size_t(i)];
        const int32_t r = first_slot_row_ + i;
        // The dragged row's slot stays empty on purpose, as its control is held in drag_control_.
        if (slot.row || r >= count || r == drag_row_)
            continue;
        SP<control> cell = data_source_->create_cell(r, slot.is_new);
        if (cell)
            realise_row(r, cell.get());
    }
    // A slot counts as new for one pass only; rows realised later by scrolling are not treated as
    // inserted.
    for (row_slot& slot : row_slots_)
        slot.is_new = false;
}

// --- Viewport and scroll position ---

void table_control::set_visible_rect(const rect& visible, const rect&) {
    const int32_t old_first = first_visible_row_;
    const int32_t old_slots = slot_count();
    viewport_ = visible;
    if (row_height_ != 0) {
        // An offset of 95 at height 30 gives row 3 with 5 units of it scrolled away. When
        // overscrolled to -10, the row stays 0 and the offset becomes -10.
        first_visible_row_ = std::max(0, int32_t(std::trunc(visible.y0 / row_height_)));
        first_row_offset_ = visible.y0 - first_visible_row_ * row_height_;
    }
    // Needs the first visible row set above. The widths follow, so rows carried over from before
    // also take the new content width.
    realise_rows();
    fit_row_widths();
    update_widest_row();
    // A row wider than the table that came into view outside a batch: no batch end will tell the
    // area, and the rest of the row could never be scrolled to.
    if (change_depth_ == 0 && measure_changed_ && content_size().x > width() + 1e-10) {
        measure_changed_ = false;
        if (parent())
            parent()->child_measure_changed(this);
    }
    // The handler hears of a new first row or slot count, not of scrolling within a row.
    if (handler_ && (first_visible_row_ != old_first || slot_count() != old_slots))
        handler_->visible_rows_changed(first_visible_row_, slot_count() - 1);
}

void table_control::set_scroll_position(vec2 p) {
    if (row_height_ != 0) {
        // The position is kept as a row plus an offset into it, so changes above the view only
        // need to renumber the row. At height 30, 95 becomes row 3 and 5; after two rows go in
        // above, row 5 and 5 answer 155.
        scroll_anchor_row_ = int32_t(std::trunc(p.y / row_height_));
        scroll_anchor_x_ = p.x;
        scroll_anchor_y_ = p.y - scroll_anchor_row_ * row_height_;
        scroll_anchor_free_ = false;
    } else {
        // Without a row height there is no row to hold on to, so the plain position is kept and
        // marked as free.
        scroll_anchor_row_ = -1;
        scroll_anchor_x_ = p.x;
        scroll_anchor_y_ = p.y;
        scroll_anchor_free_ = true;
    }
}

vec2 table_control::scroll_position() {
    if (scroll_anchor_free_)
        return {scroll_anchor_x_, scroll_anchor_y_};
    return {scroll_anchor_x_, scroll_anchor_row_ * row_height_ + scroll_anchor_y_};
}

bool table_control::background_color(rgba8& color) {
    // Without a visible tint the caller's colour is left untouched.
    if (tint_color().alpha() == 0)
        return false;
    color = tint_color();
    return true;
}

// --- Widths and measure ---

double table_control::content_width() const {
    return fill_viewport_width ? viewport_.x1 - viewport_.x0 : width();
}

void table_control::fit_row_widths() {
    const double w = content_width();
    for (row_slot& slot : row_slots_) {
        if (!slot.row)
            continue;
        const rect& b = slot.row->bounds();
        // The left edge is kept, so a row in the middle of a sideways slide does not jump.
        slot.row->set_bounds({b.x0, b.y0, b.x0 + w, b.y1});
    }
}

// Does nothing unless the widest row was lost. It measures the realised rows without a width limit
// and sets the flags that the caller acts on; rows out of view are not measured.
void table_control::update_widest_row() {
    if (!widest_lost_)
        return;
    widest_lost_ = false;
    for (int32_t i = 0; i < slot_count(); ++i) {
        table_row* row = row_slots_[size_t(i)].row.get();
        if (!row)
            continue;
        const double w = row->measure({unbounded, unbounded}).preferred.x;
        if (w > widest_row_width_) {
            widest_row_width_ = w;
            widest_row_ = first_slot_row_ + i;
            measure_changed_ = true;
            widths_changed_ = true;
        }
    }
}

vec2 table_control::content_size() {
    // The height follows from the row count alone, so no row has to be realised for it.
    return {widest_row_width_, data_source_->row_count() * row_height_};
}

measure_result table_control::measure(vec2) {
    measure_result m;
    // The minimum shows at most auto_rows_ rows: 3 rows with a limit of 5 ask for 3 heights, 100
    // rows ask for 5.
    const double rows = std::min(double(data_source_->row_count()), auto_rows_);
    m.minimum = {0, rows * row_height_};
    m.preferred = content_size();
    return m;
}

int32_t table_control::row_at_y(double y) {
    if (row_height_ == 0)
        return -1;
    const double r = std::trunc(y / row_height_);
    // The range is tested before the conversion, so a far-off y cannot overflow the integer.
    if (r < 0 || r >= data_source_->row_count())
        return -1;
    return int32_t(r);
}

table_row* table_control::row_control(int32_t row) const {
    const int32_t i = row - first_slot_row_;
    // Null also comes back for a row inside the slots that has no control, such as the dragged
    // one, so callers have to check.
    if (i < 0 || i >= slot_count())
        return nullptr;
    return row_slots_[size_t(i)].row.get();
}

// --- Showing a row ---

void table_control::scroll_to_row(int32_t row, int32_t mode, bool animate) {
    if (row_height_ == 0) {
        pending_scroll_row_ = row;
        return;
    }
    if (row < 0 || row >= data_source_->row_count())
        return;
    // A viewport lower than one row cannot show the row yet, so the request is kept for
    // on_layout().
    if (std::trunc((viewport_.y1 - viewport_.y0) / row_height_) < 1) {
        pending_scroll_row_ = row;
        pending_scroll_mode_ = mode;
        return;
    }
    if (scroll_host_)
        scroll_host_->scroll_rect_into_view(
            {viewport_.x0, row * row_height_, viewport_.x0, (row + 1) * row_height_}, mode, animate, false);
}

void table_control::show_row(int32_t row, bool flag, bool animate) {
    scroll_to_row(row, flag ? 0 : 2, animate);
}

void table_control::on_layout() {
    themed_control::on_layout();
    if (pending_scroll_row_ == -1)
        return;
    const int32_t row = pending_scroll_row_;
    const int32_t mode = pending_scroll_mode_;
    // Cleared before the retry, because scroll_to_row() may store the request again if there is
    // still no room; it then waits for the next layout.
    pending_scroll_row_ = -1;
    pending_scroll_mode_ = 2;
    scroll_to_row(row, mode, false);
}

// --- Input, theme, scale and tint ---

bool table_control::handle_event(const px_event_t& event) {
    // Focus is taken before the event is offered around, so a click focuses the table even if the
    // source or the handler uses it up.
    if (event.kind == px_event_mouse_button && event.button.button == 1 && event.button.click_count != 0 &&
        focus_on_click)
        focus(*this);
    if (data_source_->source_handle_event(event))
        return true;
    if (handler_ && handler_->handler_handle_event(event))
        return true;
    return themed_control::handle_event(event);
}

void table_control::on_theme_changed() {
    themed_control::on_theme_changed();
    // A height of 0 makes the rows be laid out again even if the new theme gives the same height.
    row_height_ = 0;
    update_row_height();
}

void table_control::on_scale_changed() {
    themed_control::on_scale_changed();
    if (!window() || row_height_ == 0)
        return;
    const double s = dpi_scale();
    // Measures again only if the height is no longer a whole number of device pixels: 20.5 fits at
    // scale 2 as 41, but not at scale 1.
    if (std::round(row_height_ * s) / s != row_height_)
        update_row_height();
}

void table_control::set_tint_index(int32_t index) {
    themed_control::set_tint_index(index);
    update_dark_content();
}

void table_control::set_tint_color(rgba8 color) {
    themed_control::set_tint_color(color);
    update_dark_content();
}

void table_control::update_dark_content() {
    const rgba8 c = tint_color();
    // Without a visible tint or a tint index, the value set before stays in force.
    if (c.alpha() == 0 || tint_index() == -1)
        return;
    // All three channels have to be below 128, so a single bright channel makes the tint count as
    // light.
    dark_content_ = c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

// --- Rows ---

SP<table_row> table_control::create_row(int32_t, control* cell) {
    return SP<table_row>(new table_row(this, cell, row_class_.c_str()));
}

// --- Drag state ---

void table_control::start_row_drag(int32_t row, vec2 offset, SP<ref_counted> payload) {
    drag_row_ = row;
    drag_target_ = row;
    const int32_t i = row - first_slot_row_;
    if (i >= 0 && i < slot_count())
        drag_control_ = std::move(row_slots_[size_t(i)].row);
    // Taking the control out leaves an empty slot that realise_missing_rows() skips. A row outside
    // the slots has no control to take.
    drag_offset_ = offset;
    dragged_payload_ = std::move(payload);
}

void table_control::clear_drag_state() {
    drag_row_ = -1;
    drag_target_ = -1;
    // Only the reference is dropped; the control is neither put back into a slot nor removed from
    // the children here.
    drag_control_ = nullptr;
    drag_offset_ = {};
    dragged_payload_ = nullptr;
}

// --- Commands ---

void table_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_control::create_commands(list);
    list.push_back(std::make_unique<table_move_command>(*this));
    list.push_back(std::make_unique<table_move_to_command>(*this));
}
