// The builder of an icon button that opens a menu resource.
#pragma once

#include <cstdint>
#include <string>

#include "ui/builders/controls/button_builders.h"
#include "ui/builders/menus/dropdown_button_control.h"

class dropdown_menu_icon_button_builder : public button_builder {
public:
    // The class, the loader and the menu name are not copied.
    dropdown_menu_icon_button_builder(resource_loader* menus, const char* icon_class, std::string tool_tip,
                                      const char* menu_name,
                                      dropdown_button_control::add_items_function add_items);

    resource_loader* menus;
    const char* menu_name;
    dropdown_button_control::add_items_function add_menu_items;
    uint8_t highlighted = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
