// Labels made or brought up to date.
#include "ui/builders/controls/label_builders.h"

#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/labels/header_label_control.h"
#include "ui/widgets/labels/label_with_border_control.h"

SP<control> label_builder::make() {
    SP<control> label(new label_control(text));
    // Sets the tool tip, shared values and attributes, which the constructor does not receive.
    update(*label);
    return label;
}

void label_builder::update(control& existing) {
    auto& label = static_cast<label_control&>(existing);
    label.set_text(text);
    label.set_tool_tip(tool_tip);
    update_basic(label);
    label.set_attribute_mask(attributes, false);
}

bool label_builder::accepts(control* existing) {
    return dynamic_cast<label_control*>(existing) != nullptr;
}

// Only make differs from label_builder: the inherited update casts to label_control, so the header
// label must be one, and the inherited accepts takes any label_control.
SP<control> header_label_builder::make() {
    SP<control> label(new header_label_control);
    update(*label);
    return label;
}

SP<control> label_with_border_builder::make() {
    SP<label_with_border_control> label(new label_with_border_control);
    // The inherited update does not touch this, so a reused label keeps the setting it has. Any
    // value but 0 counts as lowered.
    label->set_lowered(lowered != 0);
    update(*label);
    return label;
}

SP<control> eliding_label_builder::make() {
    // Starts empty because update supplies the text right after.
    SP<control> label(new eliding_label_control(std::string()));
    update(*label);
    return label;
}

// Works on eliding_label_control directly and, unlike label_builder, writes no attribute mask.
void eliding_label_builder::update(control& existing) {
    auto& label = static_cast<eliding_label_control&>(existing);
    label.set_text(text);
    label.tool_tip = tool_tip;
    label.tool_tip_only_when_elided = tool_tip_only_when_elided;
    update_basic(label);
}

bool eliding_label_builder::accepts(control* existing) {
    return dynamic_cast<eliding_label_control*>(existing) != nullptr;
}
