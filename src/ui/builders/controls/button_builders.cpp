// Text, content, toggle and icon buttons made or brought up to date.
#include "ui/builders/controls/button_builders.h"

#include <utility>

#include "ui/builders/controls/hazard_button.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/labels/label_control.h"

namespace {

// Carries the builders' fields over to button controls, both new and existing. The make methods
// create a bare control and pass it to update, so creation and reuse set the same properties.
// Update casts without a check and relies on accepts having approved the control's type. Tool tip
// texts are moved out, so a builder serves one make or update.
button_control::click_callback ignoring_arguments(std::function<void()> callback) {
    // An empty function stays empty: wrapped, it would look like a usable callback and throw when
    // called.
    if (!callback)
        return {};
    return [callback = std::move(callback)](uint32_t, click_source) { callback(); };
}

} // namespace

void apply_button_attributes(control& c, uint64_t keep_out, uint64_t add) {
    // Clearing comes before setting, so a bit in both masks ends up set. Attributes 0110 with
    // keep_out 0010 and add 1001 give 0100, then 1101.
    c.set_attribute_mask((c.attributes() & ~keep_out) | add, false);
}

std::optional<std::string> tool_tip_command_of(const char* command_name) {
    // A std::string can't be built from a null pointer, so null becomes "no command"; an empty
    // name still counts as a value.
    if (!command_name)
        return std::nullopt;
    return std::string(command_name);
}

button_builder::button_builder(std::string text, std::function<void()> callback)
    : text(std::move(text)), on_click(ignoring_arguments(std::move(callback))) {}

button_builder::button_builder(std::string text, button_control::click_callback callback)
    : text(std::move(text)), on_click(std::move(callback)) {}

button_builder::button_builder(std::unique_ptr<control_builder> content, std::function<void()> callback)
    : content(std::move(content)), on_click(ignoring_arguments(std::move(callback))) {}

SP<control> button_builder::make() {
    SP<control> button(new button_control);
    update(*button);
    return button;
}

void button_builder::update(control& existing) {
    auto& button = static_cast<button_control&>(existing);
    update_basic(button);
    // An existing label gets even an empty text, so its old caption doesn't linger. With no label
    // and no text the call is skipped, which leaves other content in place.
    if (dynamic_cast<label_control*>(button.first_child()) || !text.empty())
        button.set_label(text);
    if (content) {
        control* current = button.first_child();
        // Updating in place keeps the child control and its state. A child of another kind is
        // swapped, and the parent is told because the new one may need a different size.
        if (current && content->can_update(current)) {
            content->update(*current);
        } else {
            if (current)
                button.remove_child(current);
            const SP<control> made = content->create();
            if (made)
                button.add_child(made.get());
            button.mark_layout_dirty();
            if (button.parent())
                button.parent()->child_measure_changed(&button);
        }
    }
    // A virtual call: hazard_button_control overrides it to put its arming step in front, so this
    // update serves hazard buttons too.
    button.set_on_click_with_modifiers(on_click);
    button.on_secondary_click = nullptr;
    button.tool_tip = std::move(tool_tip);
    button.tool_tip_command = tool_tip_command_of(command_name);
    button.clear_pressed_after_click = release_after_click != 0;
    apply_button_attributes(button, keep_out_attributes, add_attributes);
}

bool button_builder::accepts(control* existing) {
    // A hazard button would keep arming before its action: a plain button must not take its place.
    return dynamic_cast<button_control*>(existing) != nullptr &&
           !dynamic_cast<hazard_button_control*>(existing);
}

toggle_button_builder::toggle_button_builder(int32_t side, std::string text, std::function<void()> callback)
    : button_builder(std::move(text), std::move(callback)) {
    theme_class = side != 0 ? "toggle_button right" : "toggle_button left";
}

void toggle_button_builder::update(control& existing) {
    button_builder::update(existing);
    // Set after the base update, which applies the two masks, so the selected field decides even
    // if a mask contains this bit.
    existing.set_attributes(theme_attribute::selected, selected != 0, false);
}

bool toggle_button_builder::accepts(control* existing) {
    return dynamic_cast<button_control*>(existing) != nullptr;
}

icon_button_builder::icon_button_builder(const char* icon_class, std::function<void()> callback)
    : icon_class(icon_class), on_click(std::move(callback)) {
    theme_class = "button_control icon_button";
}

icon_button_builder::icon_button_builder(const char* icon_class, button_control::click_callback callback)
    : icon_button_builder(icon_class, std::function<void()>()) {
    on_click_with_modifiers = std::move(callback);
}

SP<control> icon_button_builder::make() {
    SP<control> button(new button_control);
    // The icon child must exist before update runs, as update sets the class on the first child
    // without a null check.
    button->add_child(SP<control>(new themed_control).get());
    update(*button);
    return button;
}

void icon_button_builder::update(control& existing) {
    auto& button = static_cast<button_control&>(existing);
    update_basic(button);
    button.first_child()->set_class(icon_class ? icon_class : "");
    if (on_click_with_modifiers)
        button.set_on_click_with_modifiers(on_click_with_modifiers);
    else
        button.set_on_click(on_click);
    button.tool_tip = std::move(tool_tip);
    button.tool_tip_command = tool_tip_command_of(command_name);
    apply_button_attributes(button, keep_out_attributes, add_attributes);
}

bool icon_button_builder::accepts(control* existing) {
    auto* button = dynamic_cast<button_control*>(existing);
    // A button without children fails here as well, since casting a null pointer gives null;
    // update can then count on a first child.
    return button && dynamic_cast<themed_control*>(button->first_child()) != nullptr;
}
