// Scroll areas made or brought up to date, parts included.
#include "ui/builders/containers/scroll_area_builder.h"

#include <memory>

#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_area_factory.h"

namespace {

// Builds a scroll area around a content and docks optional parts at its top, bottom and right
// edges. Creation makes the content first, because the area is constructed around it, then adds
// the flags, parts and focus. A refresh updates the content in place and reconciles each part with
// the one already docked.
void copy_flags(const scroll_area_builder& b, scroll_area_control& area) {
    area.keep_top = b.stick_to_top != 0;
    area.keep_bottom = b.stick_to_bottom != 0;
    area.keep_right = b.stick_to_right != 0;
    area.horizontal_wheel = b.wheel_scrolls_horizontally != 0;
}

void reconcile_part(scroll_area_control& area, scroll_edge edge, control_builder* builder) {
    control* current = area.part(edge);
    const SP<control> made = create_or_update_child(builder, current);
    // A part updated in place comes back as the same pointer, so the edge is touched only when its
    // part is added, replaced or removed.
    if (made.get() != current)
        area.set_part(edge, made.get());
}

} // namespace

SP<control> scroll_area_builder::make() {
    const SP<control> made = content->create();
    SP<scroll_area_control> area(make_scroll_area(made.get(), content_decides_scrolling != 0));
    copy_flags(*this, *area);
    if (top_part) {
        const SP<control> top = top_part->create();
        if (top) {
            top->set_layer(-1);
            area->set_part(scroll_edge_top, top.get());
            focus(*top, area.get());
        }
    }
    if (bottom_part)
        area->set_part(scroll_edge_bottom, bottom_part->create().get());
    if (right_part)
        area->set_part(scroll_edge_right, right_part->create().get());
    // The content gets the focus only when no top part is docked, which includes a top builder
    // that made nothing.
    if (!area->part(scroll_edge_top))
        focus(*made, area.get());
    update_basic(*area);
    return area;
}

void scroll_area_builder::update(control& existing) {
    auto& area = static_cast<scroll_area_control&>(existing);
    update_basic(area);
    copy_flags(*this, area);
    content->update(*area.content());
    reconcile_part(area, scroll_edge_top, top_part.get());
    reconcile_part(area, scroll_edge_bottom, bottom_part.get());
    reconcile_part(area, scroll_edge_right, right_part.get());
}

bool scroll_area_builder::accepts(control* existing) {
    return dynamic_cast<scroll_area_control*>(existing) != nullptr;
}
