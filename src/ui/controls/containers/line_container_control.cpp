// The line container's class record, spacing, measure and layout.
#include "ui/controls/containers/line_container_control.h"

#include <algorithm>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

// Places children side by side at their preferred widths, centred vertically, and exposes the gap
// between them as a registered property. Measuring walks the children in order and caches the
// result for one offered size. Whatever else affects that result, such as the spacing or a child's
// own measure, has to clear the cache and dirty the layout. Layout repeats the walk with the
// actual size and does not use the cached total.
property_table make_line_properties() {
    property_table table;
    // The default compares with the stored, scaled spacing: at other scales than 1 a new container
    // does not count as default.
    register_property<line_container_control, double>(
        table, "spacing", [](const line_container_control& c) { return c.get_spacing(); },
        [](line_container_control& c, double v) { c.set_spacing(v); }, 4.0);
    return table;
}

// Built during static initialisation, so the record exists before any control of the class.
[[maybe_unused]] const control_class_info& line_container_control_startup_record =
    line_container_control::class_record();

} // namespace

line_container_control::line_container_control() : spacing_(ui_scaled(4)) {}

const control_class_info& line_container_control::class_record() {
    // Built once, on the first call, after the base record it points to.
    static const control_class_info record =
        make_class_record("line_container_control", make_line_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& line_container_control::get_class_record() const {
    return class_record();
}

void line_container_control::set_spacing(double spacing) {
    // The stored spacing is already scaled, so the new value is scaled before the two are
    // compared.
    const double scaled = ui_scaled(spacing);
    if (scaled == spacing_)
        return;
    spacing_ = scaled;
    // The cache is keyed by the offered size alone, so a new spacing would otherwise go unnoticed.
    measure_cached_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void line_container_control::child_measure_changed(control*) {
    // Cleared before the parent is told, because the parent may measure this container again
    // during that call.
    measure_cached_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void line_container_control::on_children_changed() {
    // The cached width counts the children and their gaps, so it is stale once the set of children
    // differs.
    measure_cached_ = false;
    mark_layout_dirty();
}

measure_result line_container_control::measure(vec2 available) {
    if (measure_cached_ && measured_for_ == available)
        return measured_;
    double width = 0, height = 0;
    int count = 0;
    for (control* c = first_child(); c; c = c->next_sibling()) {
        // Each child is offered the width its earlier siblings left: with 100 available and a
        // first child of 30, the second is offered 70.
        const vec2 size = c->measure({available.x - width, available.y}).preferred;
        width += size.x;
        height = std::max(height, size.y);
        ++count;
    }
    // Gaps lie only between children: widths of 20, 30 and 10 with spacing 4 make 68.
    if (count > 1)
        width += spacing_ * (count - 1);
    // Resets the minimum and maximum to their defaults; this container works out only a preferred
    // size.
    measured_ = measure_result{};
    measured_.preferred = {width, height};
    measured_for_ = available;
    measure_cached_ = true;
    return measured_;
}

void line_container_control::on_layout() {
    themed_control::on_layout();
    const double s = dpi_scale();
    double x = 0, remaining = width();
    for (control* c = first_child(); c; c = c->next_sibling()) {
        const vec2 size = c->measure({remaining, height()}).preferred;
        // The gap can push the remaining width below 0, hence the lower bound. In a width of 50
        // with spacing 4, two children of 30 get 0 to 30 and 34 to 50, and a third gets no width.
        const double w = std::max(0.0, std::min(remaining, size.x));
        // The top edge is snapped at the device scale, so centring does not leave it between
        // pixels. A child taller than the container starts above it.
        const double y = snap_round((height() - size.y) / 2 * s) / s;
        c->set_bounds({x, y, x + w, y + size.y});
        x += w + spacing_;
        remaining -= w + spacing_;
    }
}
