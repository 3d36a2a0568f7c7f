// Making and updating framed text entries.
#include "text/builders/fields/text_entry_builder.h"

#include "text/view/control/text_line_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// Nests a text field in a scroll area and that in a text line frame, and keeps this nesting
// through updates. The field's builder belongs to the scroll area's builder, while child points at
// it so that update() can ask whether the present field can be reused. If it can, the update goes
// down through the scroll area; if not, a new scroll area takes the old one's place in the same
// frame. The cast here is unchecked: the area's content has to be a skyline_text_control.
SP<skyline_text_control> field_of(const scroll_area_control& area) {
    return SP<skyline_text_control>(static_cast<skyline_text_control*>(area.content()));
}

} // namespace

// child is declared before scroll_area, so it reads the pointer before the move empties field; the
// members must keep that order.
wrap_with_text_entry_builder::wrap_with_text_entry_builder(std::unique_ptr<text_builder> field)
    : child(field.get()), scroll_area(std::make_unique<scroll_area_builder>(std::move(field))) {
    scroll_area->stick_to_top = 0;
    scroll_area->content_decides_scrolling = 0;
}

SP<control> wrap_with_text_entry_builder::make() {
    const SP<control> made = scroll_area->create();
    auto& area = static_cast<scroll_area_control&>(*made);
    SP<text_line_control> frame = make_sp<text_line_control>(field_of(area));
    frame->add_child(&area);
    focus(area, frame.get());
    return frame;
}

void wrap_with_text_entry_builder::update(control& existing) {
    auto& frame = static_cast<text_line_control&>(existing);
    SP<scroll_area_control> area(static_cast<scroll_area_control*>(frame.first_child()));
    if (child->can_update(area->content())) {
        scroll_area->update(*area);
        return;
    }
    frame.remove_child(area.get());
    const SP<control> made = scroll_area->create();
    auto& replacement = static_cast<scroll_area_control&>(*made);
    frame.add_child(&replacement);
    focus(replacement, &frame);
    // The frame would otherwise keep the old field alive and go on tinting it.
    frame.set_text_control(field_of(replacement));
}

bool wrap_with_text_entry_builder::accepts(control* existing) {
    auto* frame = dynamic_cast<text_line_control*>(existing);
    return frame && dynamic_cast<scroll_area_control*>(frame->first_child()) != nullptr;
}
