// The list of row controls: creation at the close of a batch, stacking, parking out of view rows,
// the scroll anchor and focus neighbours.
#include "ui/widgets/list/list_control.h"

#include <algorithm>
#include <limits>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"

// --- list_item_control ---

measure_result list_item_control::measure(vec2 available) {
    // A frame without content measures zero in both directions.
    control* c = content();
    return c ? c->measure(available) : measure_result{};
}

// The frame passes itself on, not its content. The parent is the list or the holder, and the
// holder forwards to the list, so a parked row drops the cached measure just as an attached one
// does.
void list_item_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void list_item_control::on_layout() {
    if (control* c = content())
        c->set_bounds({0, 0, width(), height()});
}

// --- hidden_item_proxy ---

void hidden_item_proxy::child_measure_changed(control* child) {
    list_->child_measure_changed(child);
}

// --- list_control ---

list_control::list_control(SP<table_data_source> data_source) : data_source_(std::move(data_source)) {
    holder_ = new hidden_item_proxy(this);
    data_source_->set_subscriber(this);
    items_.resize(size_t(std::max<int32_t>(data_source_->row_count(), 0)));
    // With the depth at 1, end_changes creates the rows before the constructor returns. Virtual
    // calls made here stay in this class, so these rows come from list_control's own make_item.
    begin_changes();
    pending_creation_ = true;
    end_changes();
}

list_control::~list_control() {
    // Unsubscribing comes first, so the source cannot announce rows to a list being torn down. The
    // callbacks are emptied before the rows go, so releasing a row cannot run them.
    data_source_->set_subscriber(nullptr);
    enter_callback = nullptr;
    exit_callback = nullptr;
    visible_rows_callback = nullptr;
    holder_ = nullptr;
    items_.clear();
    data_source_ = nullptr;
}

const control_class_info& list_control::class_record() {
    static const control_class_info record =
        make_class_record("list_control", property_table(), &control::class_record());
    return record;
}

const control_class_info& list_control::get_class_record() const {
    return class_record();
}

SP<list_item_control> list_control::make_item(int32_t, control* content) {
    SP<list_item_control> item(new list_item_control(this));
    item->add_child(content);
    item->set_focused_child(content);
    return item;
}

bool list_control::mouse_enter() {
    if (enter_callback)
        enter_callback();
    return false;
}

bool list_control::mouse_exit() {
    // Leaving is reported only while the list is in a window; entering has no such condition.
    if (exit_callback && window())
        exit_callback();
    return false;
}

measure_result list_control::measure(vec2 available) {
    // The sums are reused until measure_changed clears them or another size is offered. A NaN in
    // the size equals nothing, so it measures afresh.
    if (!measure_valid_ || !(available.x == measured_available_.x && available.y == measured_available_.y)) {
        double widest = 0;
        double sum = 0;
        for (auto& item : items_) {
            if (!item)
                continue;
            // Each row is offered the height left by those above: of 100, three rows of 30 are
            // offered 100, 70 and 40.
            const measure_result m = item->measure({available.x, available.y - sum});
            widest = std::max(widest, m.preferred.x);
            sum += m.preferred.y;
        }
        measured_width_ = widest;
        measured_height_ = sum;
        measured_available_ = available;
        measure_valid_ = true;
    }
    measure_result r;
    r.minimum = {0, 0};
    r.preferred = {measured_width_, measured_height_};
    return r;
}

void list_control::measure_changed() {
    // Cleared before the parent is told, since a parent that measures at once would otherwise get
    // the old sums.
    measure_valid_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void list_control::child_measure_changed(control*) {
    measure_changed();
}

void list_control::on_children_changed() {
    measure_changed();
}

void list_control::on_window_changed() {
    // The holder is outside the tree, so the list hands it the window, and likewise the theme,
    // itself.
    holder_->set_window(window());
}

void list_control::on_theme_changed() {
    holder_->set_theme(theme());
}

void list_control::on_layout() {
    layout_rows({width(), height()});
    report_visible_rows();
}

// Stacks the rows from 0, a null entry taking no room. It only notes that rows moved; changing
// their parents is left to the next place_items, from apply_pending_work or set_visible_rect.
void list_control::layout_rows(vec2 size) {
    double y = 0;
    for (size_t row = 0; row < items_.size(); ++row) {
        list_item_control* item = items_[row].get();
        if (!item)
            continue;
        const double preferred = item->measure({size.x, size.y - y}).preferred.y;
        // Must run before set_bounds, while the item still has its old height. At UI scale 1, a
        // row shrinking from 40 to 30 takes an offset of 35 to 25; one shrinking from 200 to 120
        // only has an offset of 150 cut to 120.
        if (int32_t(row) == anchor_row_) {
            const double d = preferred - item->height();
            // A short row that shrinks pulls the anchor point up with it, so the rows below stay put.
            if (d < 0 && preferred < ui_scaled(50)) {
                anchor_offset_.x = 0;
                anchor_offset_.y = std::max(anchor_offset_.y + d, 0.0);
            }
            anchor_offset_.x = std::min(anchor_offset_.x, size.x);
            anchor_offset_.y = std::min(anchor_offset_.y, preferred);
        }
        if (item->bounds().y0 != y || item->height() != preferred)
            rows_moved_ = true;
        item->set_bounds({0, y, size.x, y + preferred});
        y += preferred;
    }
}

void list_control::begin_changes() {
    ++change_depth_;
}

void list_control::end_changes() {
    // The work runs while the depth is still 1, so a begin and end pair nested inside it goes to 2
    // and back without starting the work again.
    if (change_depth_ == 1)
        apply_pending_work();
    --change_depth_;
}

// The order matters: layout closes the gaps of removed rows, creation then stacks new rows among
// settled ones, placement needs the final positions, and the parent hears last.
void list_control::apply_pending_work() {
    bool changed = false;
    const vec2 size{width(), height()};
    if (needs_full_layout) {
        needs_full_layout = false;
        layout_rows(size);
        changed = true;
    }
    if (pending_creation_) {
        double y = 0;
        for (size_t row = 0; row < items_.size(); ++row) {
            // A row that exists keeps its size and only moves. With rows at 0..20 and 20..40, a
            // new one of height 30 between them takes 20..50 and the second moves to 50.
            if (list_item_control* item = items_[row].get()) {
                if (item->bounds().y0 != y)
                    rows_moved_ = true;
                item->set_position({0, y});
            } else {
                SP<control> content = data_source_->create_cell(int32_t(row), true);
                // The entry stays null and takes no room; the source is asked for it again at the
                // next creation pass.
                if (!content)
                    continue;
                items_[row] = make_item(int32_t(row), content.get());
                item = items_[row].get();
                // Set before measuring, as the row is not yet attached to the list or the holder.
                item->set_theme(theme());
                const double preferred = item->measure(size).preferred.y;
                item->set_bounds({0, y, size.x, y + preferred});
                if (y <= visible_.y1 && y + preferred >= visible_.y0)
                    add_child(item);
                else
                    holder_->add_child(item);
            }
            y = items_[row]->bounds().y1;
        }
        pending_creation_ = false;
        changed = true;
    }
    // Passing the same rectangle twice is enough, because the flag makes the walk cover every row.
    if (rows_moved_)
        place_items(visible_, visible_);
    if (changed)
        report_visible_rows();
    if (changed && parent())
        parent()->child_measure_changed(this);
}

void list_control::rows_inserted(int32_t index, int32_t count, bool) {
    if (count <= 0)
        return;
    index = std::clamp<int32_t>(index, 0, int32_t(items_.size()));
    begin_changes();
    // Null entries hold the places until the outermost end_changes creates their controls.
    items_.insert(items_.begin() + index, size_t(count), nullptr);
    pending_creation_ = true;
    // Inserting 2 rows at 5 moves an anchor on row 5 to 7. An anchor of -1 is below any index and
    // stays.
    if (anchor_row_ >= index)
        anchor_row_ += count;
    end_changes();
}

void list_control::rows_removed(int32_t index, int32_t count, bool) {
    index = std::clamp<int32_t>(index, 0, int32_t(items_.size()));
    count = std::clamp<int32_t>(count, 0, int32_t(items_.size()) - index);
    begin_changes();
    needs_full_layout = true;
    bool removed_focus = false;
    for (int32_t row = index; row < index + count; ++row) {
        list_item_control* item = items_[size_t(row)].get();
        if (!item || !item->parent())
            continue;
        // Asked while the row is still attached. The entry in items_ keeps the row alive through
        // remove_child; it is erased only after the loop.
        if (focused_child() == item)
            removed_focus = true;
        item->parent()->remove_child(item);
    }
    items_.erase(items_.begin() + index, items_.begin() + index + count);
    // Removing 3 rows at 2 moves an anchor on row 7 to 4. An anchor among the removed rows goes to
    // the row that takes their place, or to the one before when they were last, which gives -1 for
    // an emptied list. That test needs the source's count to be the one after the removal.
    if (anchor_row_ >= index + count) {
        anchor_row_ -= count;
    } else if (anchor_row_ >= index) {
        anchor_row_ = index;
        if (index == data_source_->row_count())
            --anchor_row_;
        anchor_offset_ = {0, 0};
    }
    if (removed_focus && !items_.empty()) {
        list_item_control* next =
            size_t(index) < items_.size() ? items_[size_t(index)].get() : items_.back().get();
        if (next) {
            // Focus only follows the list's children, so a parked successor comes into the list.
            if (next->parent() == holder_.get())
                reparent(next, this);
            focus(*next, this);
        }
    }
    end_changes();
}

// The item must have a parent already; callers check which one it is first.
void list_control::reparent(list_item_control* item, control* to) {
    SP<list_item_control> keep(item);
    item->parent()->remove_child(item);
    to->add_child(item);
}

void list_control::set_visible_rect(const rect& visible, const rect&) {
    const rect old = visible_;
    visible_ = visible;
    visible_known_ = true;
    // Both rectangles are needed: going from 0..100 to 300..400 walks 0..400, so the rows left
    // behind are parked as well.
    place_items(old, visible);
    report_visible_rows();
}

// Rows that only touch an edge do not count. With rows 20 high and a rectangle of 30..70, the
// range is [1, 4).
void list_control::report_visible_rows() {
    if (!visible_known_ || !visible_rows_callback)
        return;
    // An empty rectangle meets no row: the range is empty where the rectangle lies.
    int32_t first = -1;
    int32_t end = -1;
    for (size_t row = 0; row < items_.size(); ++row) {
        const list_item_control* item = items_[row].get();
        if (!item || item->bounds().y1 <= visible_.y0)
            continue;
        if (first < 0)
            first = end = int32_t(row);
        if (item->bounds().y0 >= visible_.y1)
            break;
        end = int32_t(row) + 1;
    }
    // Every row ends above the rectangle, so the range is empty and lies past the last row.
    if (first < 0)
        first = end = int32_t(items_.size());
    // The stored range starts as -1, -1, which no computed range equals, so the first report gets
    // through.
    if (first == reported_first_ && end == reported_end_)
        return;
    reported_first_ = first;
    reported_end_ = end;
    visible_rows_callback(first, end);
}

void list_control::place_items(const rect& old, const rect& visible) {
    // Rows that moved since the last placement may be attached anywhere: walk them all once.
    const bool all = rows_moved_;
    rows_moved_ = false;
    const double low = all ? -std::numeric_limits<double>::infinity() : std::min(old.y0, visible.y0);
    const double high = all ? std::numeric_limits<double>::infinity() : std::max(old.y1, visible.y1);
    for (auto& entry : items_) {
        list_item_control* item = entry.get();
        if (!item)
            continue;
        const rect& b = item->bounds();
        if (b.y1 < low)
            continue;
        // The rows are stacked in order, so none after this one can reach the walked span.
        if (b.y0 > high)
            break;
        // The edges differ: for 100..200, a row at 80..100 is parked while one at 200..220 is
        // attached, though report_visible_rows leaves it out.
        const bool shown = visible.y0 < b.y1 && visible.y1 >= b.y0;
        if (shown || focused_child() == item) {
            if (item->parent() == holder_.get())
                reparent(item, this);
        } else if (item->parent() == this) {
            reparent(item, holder_.get());
        }
    }
}

void list_control::save_scroll_anchor(vec2 point) {
    for (size_t row = 0; row < items_.size(); ++row) {
        list_item_control* item = items_[row].get();
        if (item && item->bounds().y1 >= point.y) {
            anchor_row_ = int32_t(row);
            anchor_offset_ = {point.x - item->bounds().x0, point.y - item->bounds().y0};
            return;
        }
    }
    // No row reaches the point, so the point itself is kept and scroll_anchor_position returns it
    // unchanged.
    anchor_row_ = -1;
    anchor_offset_ = point;
}

vec2 list_control::scroll_anchor_position() {
    update_layout();
    if (anchor_row_ < 0 || size_t(anchor_row_) >= items_.size() || !items_[size_t(anchor_row_)])
        return anchor_offset_;
    const rect& b = items_[size_t(anchor_row_)]->bounds();
    // With rows 40 high, a point at 50 is saved as row 1 with offset 10; after a row of 30 is
    // inserted at the top, it is found at 80.
    return {b.x0 + anchor_offset_.x, b.y0 + anchor_offset_.y};
}

void list_control::collect_focusable(control_list& list) {
    int32_t focused_row = -1;
    for (size_t row = 0; row < items_.size(); ++row) {
        list_item_control* item = items_[row].get();
        if (!item)
            continue;
        // Parked rows are asked too, which a walk over the list's children would miss.
        item->collect_focusable(list);
        if (focused_child() == item)
            focused_row = int32_t(row);
    }
    // Does nothing for a row past the end, a null entry or a row already attached, so callers may
    // pass the index after the last row.
    auto attach = [this](size_t row) {
        if (row < items_.size() && items_[row] && items_[row]->parent() == holder_.get())
            reparent(items_[row].get(), this);
    };
    // Keyboard navigation steps from the focused row to its neighbours and to both ends.
    if (focused_row >= 0) {
        if (focused_row > 0)
            attach(size_t(focused_row - 1));
        attach(size_t(focused_row + 1));
    }
    // Both ends are attached even without a focused row. A later placement that reaches them parks
    // them again unless they are shown or focused.
    if (!items_.empty()) {
        attach(0);
        attach(items_.size() - 1);
    }
}
