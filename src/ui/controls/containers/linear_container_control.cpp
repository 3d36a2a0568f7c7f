// The linear container: its settings, child order and measure cache around the row and column
// arithmetic.
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>
#include <cassert>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

// Keeps the children in a layout order of its own and hands that list, with the settings, to
// measure_linear and layout_linear. Setters, moves and child changes meet in layout_changed, which
// drops the cached size, marks the layout and tells the parent; the next measure fills the cache
// again. insert_child and remove_child update the list before the tree, so a layout set off by the
// tree change already sees the new order.
linear_container_control::linear_container_control(int32_t orientation) : orientation_(orientation) {
    settings_.row = orientation == row;
}

const control_class_info& linear_container_control::class_record() {
    static const control_class_info record = [] {
        property_table t;
        // The default matches the initial spacing in linear_layout_settings, so the two must
        // change together.
        register_property<linear_container_control, double>(
            t, "spacing", [](const linear_container_control& c) { return c.spacing(); },
            [](linear_container_control& c, double v) { c.set_spacing(v); }, 0.0);
        return make_class_record("linear_container_control", std::move(t), &themed_control::class_record());
    }();
    return record;
}

const control_class_info& linear_container_control::get_class_record() const {
    return class_record();
}

void linear_container_control::insert_child(control* child, int32_t index) {
    assert(child && !child->parent());
    // An assert is compiled out under NDEBUG, so the test is repeated to turn away null or a child
    // that already has a parent.
    if (!child || child->parent())
        return;
    // With three children, index -5 becomes 0 and index 10 becomes 3, which appends. Clamping
    // comes before the cast, so a negative index cannot wrap.
    const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(ordered_children_.size())));
    ordered_children_.insert(ordered_children_.begin() + ptrdiff_t(at), SP<control>(child));
    // Nothing leaves the container here: the sweep for removed children would make building a
    // long row quadratic.
    inserting_ = true;
    add_child(child);
    inserting_ = false;
}

void linear_container_control::remove_child(control* child) {
    auto found = std::find_if(ordered_children_.begin(), ordered_children_.end(),
                              [child](const SP<control>& c) { return c.get() == child; });
    if (found == ordered_children_.end())
        return control::remove_child(child);
    // The tree may hold the last other reference: keep the child until it is out of the tree.
    SP<control> keep = std::move(*found);
    // The moved-from entry has to go before the tree is told, because the sweep in
    // on_children_changed reads the parent of every entry.
    ordered_children_.erase(found);
    control::remove_child(child);
}

void linear_container_control::move_child(control* child, int32_t index) {
    auto found = std::find_if(ordered_children_.begin(), ordered_children_.end(),
                              [child](const SP<control>& c) { return c.get() == child; });
    if (found == ordered_children_.end())
        return;
    const auto from = size_t(found - ordered_children_.begin());
    // The index is the final position: moving A to 2 in A B C D gives B C A D. The list holds at
    // least the found child, so the upper bound is never below 0.
    const size_t to = size_t(std::clamp<int64_t>(index, 0, int64_t(ordered_children_.size()) - 1));
    if (from == to)
        return;
    SP<control> moved = std::move(*found);
    ordered_children_.erase(found);
    ordered_children_.insert(ordered_children_.begin() + ptrdiff_t(to), std::move(moved));
    layout_changed();
}

void linear_container_control::layout_changed() {
    measure_valid_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

namespace {

// Stores a changed setting; answers whether it changed.
template <class T>
bool store_changed(T& field, T v) {
    if (field == v)
        return false;
    field = v;
    return true;
}

} // namespace

void linear_container_control::set_spacing(double spacing) {
    if (store_changed(settings_.spacing, ui_scaled(spacing)))
        layout_changed();
}

// Bits go by position, not by child, so inserting or moving a child can change which one a bit
// applies to. Mask 5 marks children 0 and 2, and also 32 and 34.
void linear_container_control::set_fill_children(uint32_t mask) {
    if (store_changed(settings_.expand_children, mask))
        layout_changed();
}

void linear_container_control::set_centred_children(uint32_t mask) {
    if (store_changed(settings_.centred_children, mask))
        layout_changed();
}

// While this is on and no child expands, layout_linear ignores the centred bits and each child
// spans the cross length.
void linear_container_control::set_fill_cross(bool fill) {
    if (store_changed(settings_.fill_cross, fill))
        layout_changed();
}

void linear_container_control::set_content_margin(const rect& margin) {
    // Before the parent is told: it may measure again at once.
    measure_valid_ = false;
    themed_control::set_content_margin(margin);
}

void linear_container_control::child_measure_changed(control*) {
    layout_changed();
}

void linear_container_control::on_children_changed() {
    if (!inserting_)
        std::erase_if(ordered_children_, [this](const SP<control>& c) { return c->parent() != this; });
    layout_changed();
}

linear_layout_settings linear_container_control::current_settings() const {
    linear_layout_settings s = settings_;
    // The margin is read afresh on each use; the one inside settings_ is never filled in.
    s.margin = content_margin();
    return s;
}

measure_result linear_container_control::measure(vec2 available) {
    // Only the last offer is remembered, so a parent that alternates between two sizes measures
    // the children each time.
    if (!measure_valid_ || available.x != measured_for_.x || available.y != measured_for_.y) {
        measured_size_ = measure_linear(current_settings(), ordered_children_, available);
        measured_for_ = available;
        measure_valid_ = true;
    }
    measure_result r;
    r.minimum = r.preferred = measured_size_;
    return r;
}

void linear_container_control::on_layout() {
    themed_control::on_layout();
    layout_linear(current_settings(), ordered_children_, {width(), height()});
}

void linear_container_control::collect_focusable(control_list& list) {
    // Focus follows the layout order, and a focusable child is listed without searching its own
    // descendants.
    for (const SP<control>& child : ordered_children_) {
        if (child->is_focusable())
            list.push_back(child);
        else
            child->collect_focusable(list);
    }
}
