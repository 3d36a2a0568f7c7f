// Split buttons made or brought up to date part by part.
#include "ui/builders/menus/split_button_builder.h"

#include <utility>

#include "ui/builders/controls/button_builders.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/buttons/split_button_control.h"

namespace {

// Matches by builder type, so derived builders count too. The answer decides whether a part gets
// icon_button beside its left or right class.
bool shows_an_icon(const basic_control_builder* b) {
    return dynamic_cast<const icon_button_builder*>(b) ||
           dynamic_cast<const dropdown_menu_icon_button_builder*>(b);
}

// Updates the part in place when its builder accepts it, else makes a new one for set.
template <class Set>
void reconcile_part(basic_control_builder& builder, control* current, Set set) {
    // With no current part, can_update is not asked and the part is created.
    if (current && builder.can_update(current)) {
        builder.update(*current);
        return;
    }
    set(builder.create().get());
}

} // namespace

split_button_builder::split_button_builder(std::unique_ptr<basic_control_builder> main,
                                           std::unique_ptr<basic_control_builder> side)
    : main(std::move(main)), side(std::move(side)) {
    // Replaces a class the caller had set on the part. The member is named through this because
    // the parameter main has been moved from and is null by now.
    this->main->theme_class = shows_an_icon(this->main.get())
                                  ? "button_control button_control_left icon_button"
                                  : "button_control button_control_left";
    this->side->theme_class = shows_an_icon(this->side.get())
                                  ? "button_control button_control_right icon_button"
                                  : "button_control button_control_right";
}

SP<control> split_button_builder::make() {
    SP<control> made(new split_button_control);
    update(*made);
    return made;
}

void split_button_builder::update(control& existing) {
    auto& button = static_cast<split_button_control&>(existing);
    update_basic(button);
    // Each part is reconciled on its own: a main builder of another kind replaces the main part
    // and leaves the side part alone.
    reconcile_part(*main, button.main_part(), [&](control* c) { button.set_main_part(c); });
    reconcile_part(*side, button.side_part(), [&](control* c) { button.set_side_part(c); });
    // The parts are read again, as either may just have been replaced. This comes last because a
    // part's own update can set the highlight from its own builder, as
    // dropdown_menu_icon_button_builder does; the split button's flag has to win.
    for (control* part : {button.main_part(), button.side_part()}) {
        if (part)
            part->set_attributes(theme_attribute::highlighted, highlighted != 0, false);
    }
}

bool split_button_builder::accepts(control* existing) {
    return dynamic_cast<split_button_control*>(existing) != nullptr;
}
