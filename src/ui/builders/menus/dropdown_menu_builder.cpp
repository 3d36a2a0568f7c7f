// Icon buttons whose click opens a menu resource.
#include "ui/builders/menus/dropdown_menu_builder.h"

#include <utility>

#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"

// Turns the general button builder into one whose click opens a menu. The base gets an icon as
// content and an empty click function; update runs the base step first and then sets the click,
// the highlight and the page's extra entries on the control. The loader and the menu name reach
// the control only through make, while the rest is set again on each update.
dropdown_menu_icon_button_builder::dropdown_menu_icon_button_builder(
    resource_loader* menus, const char* icon_class, std::string tool_tip, const char* menu_name,
    dropdown_button_control::add_items_function add_items)
    : button_builder(std::make_unique<icon_builder>(icon_class, std::string()), std::function<void()>()),
      menus(menus), menu_name(menu_name), add_menu_items(std::move(add_items)) {
    this->tool_tip = std::move(tool_tip);
    theme_class = "button_control icon_button";
}

SP<control> dropdown_menu_icon_button_builder::make() {
    SP<control> button(new dropdown_button_control(menus, menu_name));
    update(*button);
    return button;
}

void dropdown_menu_icon_button_builder::update(control& existing) {
    button_builder::update(existing);
    auto& button = static_cast<dropdown_button_control&>(existing);
    // The base was built with an empty click, so the real one is set after its update.
    button.set_on_click([b = &button] { b->show_menu(); });
    button.set_attributes(theme_attribute::highlighted, highlighted != 0, false);
    button.add_menu_items = add_menu_items;
}

bool dropdown_menu_icon_button_builder::accepts(control* existing) {
    return dynamic_cast<dropdown_button_control*>(existing) != nullptr;
}
