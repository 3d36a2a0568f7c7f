// The size-bounding containers and the bordered container.
#include "ui/builders/containers/sizing_containers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/widgets/labels/make_tool_tip.h"

namespace {

// Wraps content in containers that cap its size at a fraction of the parent, raise its reported
// size to a floor, or draw a rounded background and border behind it. The cap and the floor act
// through measure, so they take effect when a parent uses the answer. The themed classes also
// publish their settings as named properties through class records, and builders create the two
// size-bounding containers.
constexpr double unbounded = std::numeric_limits<double>::infinity();

property_table make_min_size_properties() {
    property_table table;
    register_property<min_size_themed_container_control, vec2>(
        table, "min_size", [](const min_size_themed_container_control& c) { return c.min_size(); },
        [](min_size_themed_container_control& c, vec2 size) { c.set_min_size(size); }, vec2{});
    return table;
}

// The properties go through the public setters, so a colour set by name redraws and notifies the
// parent just as a direct call does.
property_table make_border_properties() {
    property_table table;
    register_property<themed_container_with_border_control, rgba8>(
        table, "border_color", [](const themed_container_with_border_control& c) { return c.border_color(); },
        [](themed_container_with_border_control& c, rgba8 v) { c.set_border_color(v); }, rgba8{0});
    register_property<themed_container_with_border_control, rgba8>(
        table, "background_color",
        [](const themed_container_with_border_control& c) { return c.background_color(); },
        [](themed_container_with_border_control& c, rgba8 v) { c.set_background_color(v); }, rgba8{0});
    return table;
}

// Built during static initialisation, so the records exist before any control of the classes.
[[maybe_unused]] const control_class_info& min_size_record =
    min_size_themed_container_control::class_record();
[[maybe_unused]] const control_class_info& border_record =
    themed_container_with_border_control::class_record();

} // namespace

// The limit is worked out in measure, so a new fraction only has to make the parent ask again. An
// equal one returns early and causes no layout work.
void max_size_container_control::set_max_fraction(vec2 fraction) {
    if (fraction == max_fraction_)
        return;
    max_fraction_ = fraction;
    if (parent())
        parent()->child_measure_changed(this);
}

// Offers the child the smaller of the available space and the limit, then caps its preferred size
// again, because a child may answer with more than it was offered. The reported minimum stays 0
// and the maximum unbounded whatever the child says.
measure_result max_size_container_control::measure(vec2 available) {
    control* child = first_child();
    if (!child)
        return {{0, 0}, {unbounded, unbounded}, {0, 0}};
    // Without a parent there is nothing to take a fraction of, so only the available space bounds
    // the child.
    vec2 limit{unbounded, unbounded};
    if (control* p = parent()) {
        const double s = dpi_scale();
        // Rounded in device pixels and converted back. Half of a parent 333 wide at scale 1.5 is
        // 166.5 * 1.5 = 249.75, rounded to 250, which gives about 166.67.
        limit = {std::round(max_fraction_.x * p->width() * s) / s,
                 std::round(max_fraction_.y * p->height() * s) / s};
    }
    const measure_result inner =
        child->measure({std::min(available.x, limit.x), std::min(available.y, limit.y)});
    return {{0, 0},
            {unbounded, unbounded},
            {std::min(limit.x, inner.preferred.x), std::min(limit.y, inner.preferred.y)}};
}

// Nothing measured is cached here, so the change is simply passed up, with this container named as
// the child that changed.
void max_size_container_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void max_size_container_control::on_layout() {
    // The child fills the container; the cap is not applied again at layout and holds only as far
    // as the parent respects the preferred size.
    if (control* child = first_child())
        child->set_bounds(local_rect());
}

// The limit is rounded to the scale's pixels, so a new scale can change the measured size even
// when the fraction and the parent stay the same.
void max_size_container_control::on_scale_changed() {
    if (parent())
        parent()->child_measure_changed(this);
}

SP<control> max_size_container_builder::make() {
    SP<max_size_container_control> container(new max_size_container_control);
    add_and_focus_child(*container, child->create().get());
    container->set_max_fraction(max_fraction);
    return container;
}

void max_size_container_builder::update(control& existing) {
    // Set before the child is reconciled; an unchanged fraction costs nothing.
    static_cast<max_size_container_control&>(existing).set_max_fraction(max_fraction);
    reconcile_single_child(existing, *child);
}

bool max_size_container_builder::accepts(control* existing) {
    return dynamic_cast<max_size_container_control*>(existing) != nullptr;
}

const control_class_info& min_size_themed_container_control::class_record() {
    static const control_class_info record = make_class_record(
        "min_size_themed_container_control", make_min_size_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& min_size_themed_container_control::get_class_record() const {
    return class_record();
}

void min_size_themed_container_control::set_min_size(vec2 size) {
    set_scaled_measure_input(min_size_, size);
}

measure_result min_size_themed_container_control::measure(vec2 available) {
    measure_result m = themed_container_control::measure(available);
    // Each axis is raised on its own: with a floor of 80 by 24, a preferred size of 50 by 30
    // becomes 80 by 30. The maximum is left as the base class measured it.
    m.minimum = {std::max(m.minimum.x, min_size_.x), std::max(m.minimum.y, min_size_.y)};
    m.preferred = {std::max(m.preferred.x, min_size_.x), std::max(m.preferred.y, min_size_.y)};
    return m;
}

SP<control> min_size_themed_container_builder::make() {
    SP<control> container(new min_size_themed_container_control);
    update(*container);
    return container;
}

bool min_size_themed_container_builder::accepts(control* existing) {
    return dynamic_cast<min_size_themed_container_control*>(existing) != nullptr;
}

const control_class_info& themed_container_with_border_control::class_record() {
    static const control_class_info record =
        make_class_record("themed_container_with_border_control", make_border_properties(),
                          &themed_container_control::class_record());
    return record;
}

const control_class_info& themed_container_with_border_control::get_class_record() const {
    return class_record();
}

// Every call redraws, but the parent is told only when the colour changes between fully
// transparent and visible. Going from alpha 0 to 255 notifies it, going from 128 to 255 does not.
// The old visibility has to be read before the field is overwritten.
void themed_container_with_border_control::store_color(rgba8& field, rgba8 color) {
    const bool was_visible = field.alpha() != 0;
    field = color;
    invalidate();
    if (was_visible != (color.alpha() != 0) && parent())
        parent()->child_measure_changed(this);
}

void themed_container_with_border_control::set_border_color(rgba8 color) {
    store_color(border_color_, color);
}

void themed_container_with_border_control::set_background_color(rgba8 color) {
    store_color(background_color_, color);
}

void themed_container_with_border_control::draw(px_render_context& context, rect clip) {
    // One visible colour is enough to draw the box; a container without a child draws none.
    if (first_child() && (border_color_.alpha() != 0 || background_color_.alpha() != 0)) {
        rect r = local_rect();
        // The corner radius and the border width below both go through ui_scaled, so they grow
        // together with the interface.
        const auto radius = float(ui_scaled(3));
        float radii[4] = {radius, radius, radius, radius};
        border_style border;
        const argb_color edge = color_to_argb(color::from_rgba8(border_color_));
        for (int side = 0; side < 4; ++side) {
            border.widths[side] = float(ui_scaled(1));
            border.colors[side] = edge;
        }
        context.draw_rounded_rect(&r, background_color_, radii, &border);
    }
    // Drawn after the box, so that the content lies on top of the background.
    themed_container_control::draw(context, clip);
}

bool themed_container_with_border_control::has_tool_tip(vec2) {
    // The point is ignored: the whole container shares one text, and an empty text means no tool
    // tip.
    return !tool_tip_.empty();
}

SP<control> themed_container_with_border_control::create_tool_tip(vec2, rect&) {
    return make_tool_tip(theme(), tool_tip_);
}
