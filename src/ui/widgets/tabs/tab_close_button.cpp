// The tab close button: its class record and the accent tint on one of its layers.
#include "ui/widgets/tabs/tab_close_button.h"

#include "ui/controls/registry/property_kinds.h"

namespace {

// Publishes the tint index and modifier as properties and turns them into a tint override on one
// layer of the button. Both setters store their value and then recompute the tint, so they may be
// called in either order. The accent comes from the constructor and has no property.
property_table make_close_button_properties() {
    property_table table;
    register_property<tab_close_button, int32_t>(
        table, "accent_tint_index", [](const tab_close_button& b) { return b.accent_tint_index(); },
        [](tab_close_button& b, int32_t index) { b.set_accent_tint_index(index); }, -1);
    register_property<tab_close_button, rgba8>(
        table, "accent_tint_modifier", [](const tab_close_button& b) { return b.accent_tint_modifier(); },
        [](tab_close_button& b, rgba8 modifier) { b.set_accent_tint_modifier(modifier); }, rgba8{0});
    return table;
}

} // namespace

tab_close_button::tab_close_button(rgba8 accent) : accent_(accent) {}

const control_class_info& tab_close_button::class_record() {
    static const control_class_info record = make_class_record(
        "tab_close_button", make_close_button_properties(), &button_control::class_record());
    return record;
}

const control_class_info& tab_close_button::get_class_record() const {
    return class_record();
}

void tab_close_button::set_accent_tint_index(int32_t index) {
    accent_tint_index_ = index;
    update_accent_tint();
}

void tab_close_button::set_accent_tint_modifier(rgba8 modifier) {
    accent_tint_modifier_ = modifier;
    update_accent_tint();
}

void tab_close_button::update_accent_tint() {
    // An index outside the layers, such as the default -1, sets no override.
    if (accent_tint_index_ < 0 || accent_tint_index_ >= layer_count)
        return;
    const color base = color::from_rgba8(accent_);
    const color over = color::from_rgba8(accent_tint_modifier_);
    const float a = over.a;
    // The modifier is laid over the accent by its own alpha: red 0.8 under red 0 at alpha 0.5
    // gives 0.4. At alpha 0 the accent comes through unchanged. The result keeps the accent's
    // alpha.
    const color mixed{base.r * (1 - a) + over.r * a, base.g * (1 - a) + over.g * a,
                      base.b * (1 - a) + over.b * a, base.a};
    layer(accent_tint_index_).set_tint_override(mixed.to_rgba8().value);
    invalidate();
}
