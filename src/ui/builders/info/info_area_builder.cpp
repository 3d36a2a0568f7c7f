// The info area builder's reconciliation of its slots, press action and popup key.
#include "ui/builders/info/info_area_builder.h"

// Creates an info area or brings an existing one up to date. The popup's functions are handed over
// only at construction, while update passes on the press action, children and popup key each time.
SP<control> info_area_builder::make() {
    SP<info_area_control> c(
        new info_area_control(factory, scheduler, output_class, output_text, on_output_closed));
    update(*c);
    return c;
}

void info_area_builder::update(control& existing) {
    auto& area = static_cast<info_area_control&>(existing);
    update_basic(area);
    area.on_click = on_pressed;
    // The current child goes in and the result goes back to the same slot, whose setter ignores an
    // unchanged control.
    area.set_content(create_or_update_child(status.get(), area.content()));
    area.set_bottom_bar(create_or_update_child(progress.get(), area.bottom_bar()));
    area.set_left_icon(create_or_update_child(output_button.get(), area.left_icon()));
    area.set_right_icon(create_or_update_child(diverged_button.get(), area.right_icon()));
    area.set_hint_target(popup_command);
}

bool info_area_builder::accepts(control* existing) {
    return dynamic_cast<info_area_control*>(existing) != nullptr;
}
