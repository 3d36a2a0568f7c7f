// Making and updating the image control and the onion skin's slider.
#include "corvane/diff/image/image_diff_builder.h"

#include "ui/builders/controls/slider_control.h"

// Builds and refreshes both controls. The image control is made empty and filled through the same
// update that later renders use; the slider's initial value goes in only at construction, and
// update passes on the basic properties and the callback alone.
SP<control> image_diff_builder::make() {
    SP<image_diff_control> made(new image_diff_control);
    update(*made);
    return made;
}

void image_diff_builder::update(control& existing) {
    // The cast is unchecked, so existing must be of the type accepts tests for.
    auto& c = static_cast<image_diff_control&>(existing);
    c.set_image_a(image_a);
    c.set_image_b(image_b);
    c.set_opacity(opacity);
    c.set_mode(onion ? image_diff_onion_skin : image_diff_side_by_side);
}

bool image_diff_builder::accepts(control* existing) {
    return dynamic_cast<image_diff_control*>(existing) != nullptr;
}

SP<control> slider_builder::make() {
    SP<slider_control> made(new slider_control(initial, on_change));
    update_basic(*made);
    return made;
}

void slider_builder::update(control& existing) {
    update_basic(existing);
    static_cast<slider_control&>(existing).set_on_change(on_change);
}

bool slider_builder::accepts(control* existing) {
    return dynamic_cast<slider_control*>(existing) != nullptr;
}
