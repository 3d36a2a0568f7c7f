// The header-over-body container: its children, its layout rounded to device pixels and its builder.
#include "corvane/page/frame/header_body_container.h"

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"

#include <algorithm>
#include <cmath>

const control_class_info& header_body_container::class_record() {
    // Built on the first call, which also makes control's record ready first, whatever the order
    // of static initialisation.
    static const control_class_info record =
        make_class_record("tree_details", property_table(), &control::class_record());
    return record;
}

const control_class_info& header_body_container::get_class_record() const {
    return class_record();
}

void header_body_container::set_header(control* header) {
    // Setting the same control again must not detach it or cause another layout.
    if (header_.get() == header)
        return;
    // The old child is detached while header_ still holds its reference; the assignment below may
    // release the last one.
    if (header_)
        remove_child(header_.get());
    header_ = SP<control>(header);
    if (header)
        add_child(header);
    mark_layout_dirty();
}

void header_body_container::set_body(control* body) {
    if (body_.get() == body)
        return;
    if (body_)
        remove_child(body_.get());
    body_ = SP<control>(body);
    if (body) {
        add_child(body);
        // Focus goes to a newly set body only, after it has joined the tree; a new header never
        // asks for it.
        focus(*body, this);
    }
    mark_layout_dirty();
}

void header_body_container::on_layout() {
    const double w = width();
    const double h = height();
    double top = 0;
    if (header_) {
        const double scale = dpi_scale();
        // Bounds are left, top, right, bottom. A preferred height of 20.3 at scale 1.5 is 30.45
        // device pixels, rounded to 30, so the body starts at 20.
        const double preferred = header_->measure({w, h}).preferred.y;
        // Whole device pixels, so the body starts on a pixel edge at every scale.
        top = scale > 0 ? std::round(preferred * scale) / scale : preferred;
        // A header taller than the container takes all of it and leaves the body a height of zero.
        top = std::min(top, h);
        header_->set_bounds({0, 0, w, top});
    }
    if (body_)
        body_->set_bounds({0, top, w, h});
}

measure_result header_body_container::measure(vec2 available) {
    measure_result result;
    measure_result header_size;
    if (header_)
        header_size = header_->measure(available);
    measure_result body_size;
    // The body is offered what the header leaves, never a negative height.
    if (body_)
        body_size = body_->measure({available.x, std::max(0.0, available.y - header_size.preferred.y)});
    // The header's preferred height counts even in the minimum, since layout does not shrink it
    // for the body's sake: a header preferring 30 over a body needing at least 100 gives 130.
    result.minimum = {std::max(header_size.minimum.x, body_size.minimum.x),
                      header_size.preferred.y + body_size.minimum.y};
    result.preferred = {std::max(header_size.preferred.x, body_size.preferred.x),
                        header_size.preferred.y + body_size.preferred.y};
    return result;
}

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
    // An update in place skips the setter, so the body is not focused again on each render.
    if (current && builder->can_update(current)) {
        builder->update(*current);
        return;
    }
    // made keeps the new control alive until the setter has stored its own reference.
    const SP<control> made = builder->create();
    (container.*set)(made.get());
}

} // namespace

SP<control> header_body_container_builder::create() {
    SP<header_body_container> made(new header_body_container);
    // A new container is filled by the same path as an existing one; its empty slots make both
    // children be created.
    update(*made);
    return made;
}

void header_body_container_builder::update(control& existing) {
    // The cast is unchecked: callers must have had true from can_update, which also refuses null.
    auto& container = static_cast<header_body_container&>(existing);
    container.set_class(theme_class);
    reconcile_slot(container, container.header(), header.get(), &header_body_container::set_header);
    reconcile_slot(container, container.body(), body.get(), &header_body_container::set_body);
}

bool header_body_container_builder::can_update(control* existing) {
    return dynamic_cast<header_body_container*>(existing) != nullptr;
}
