// The header-over-body container: its children, its layout rounded to device pixels and its builder.
#include "corvane/page_render/frame/header_body_container.h"

#include "ui/controls/containers/header_over_body.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/slot_child.h"

// The record is built on the first call and shared by all containers after that, with the plain
// control's record as its base.
const control_class_info& header_body_container::class_record() {
    static const control_class_info record =
        make_class_record("tree_details", property_table(), &control::class_record());
    return record;
}

const control_class_info& header_body_container::get_class_record() const {
    return class_record();
}

void header_body_container::set_header(control* header) {
    // Layout is marked only when the slot really changed, so setting the same child again costs
    // nothing.
    if (replace_slot_child(*this, header_, header))
        mark_layout_dirty();
}

void header_body_container::set_body(control* body) {
    if (!replace_slot_child(*this, body_, body))
        return;
    // Focus moves after the new body is in its slot, because the call names this container as the
    // one that holds it. A removed body leaves nothing to focus.
    if (body)
        focus(*body, this);
    mark_layout_dirty();
}

void header_body_container::on_layout() {
    header_over_body layout;
    // Children are placed in the container's own coordinates, so the area starts at 0, 0 wherever
    // the container itself sits.
    layout.area = {0, 0, width(), height()};
    layout.whole_pixels_at = dpi_scale();
    layout.body_fills = true;
    const header_body_places places = place_header_over_body(layout, header_.get(), body_.get());
    if (header_)
        header_->set_bounds(places.header);
    if (body_)
        body_->set_bounds(places.body);
}

measure_result header_body_container::measure(vec2 available) {
    return measure_stacked_header_over_body(header_.get(), body_.get(), available);
}

// Either child leads to a full layout, since a change in the header's height also moves the top of
// the body.
void header_body_container::child_measure_changed(control*) {
    mark_layout_dirty();
}

namespace {

// Keeps the slot's control when the builder can update it, else makes a new one; null builders
// empty the slot.
template <class Setter>
void reconcile_slot(header_body_container& container, control* current, control_builder* builder,
                    Setter set) {
    if (!builder) {
        (container.*set)(nullptr);
        return;
    }
    // Updating in place keeps the control, and with it whatever state it holds. It also bypasses
    // the setter, so an ordinary render does not pull the focus back to the body.
    if (current && builder->can_update(current)) {
        builder->update(*current);
        return;
    }
    // `made` keeps the new control alive until the setter has stored it; the setter itself gets
    // just a raw pointer.
    const SP<control> made = builder->create();
    (container.*set)(made.get());
}

} // namespace

// A new container is filled by update as well, so first render and later renders share one path.
SP<control> header_body_container_builder::make() {
    SP<header_body_container> made(new header_body_container);
    update(*made);
    return made;
}

void header_body_container_builder::update(control& existing) {
    // The cast is unchecked and relies on accepts having passed this control, or on make having
    // created it.
    auto& container = static_cast<header_body_container&>(existing);
    container.set_class(theme_class);
    reconcile_slot(container, container.header(), header.get(), &header_body_container::set_header);
    reconcile_slot(container, container.body(), body.get(), &header_body_container::set_body);
}

bool header_body_container_builder::accepts(control* existing) {
    return dynamic_cast<header_body_container*>(existing) != nullptr;
}
