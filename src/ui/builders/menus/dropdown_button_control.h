// A button that opens a menu resource below itself.
#pragma once

#include <functional>

#include "ui/widgets/buttons/button_control.h"

class memory_arena;
class resource_loader;
struct menu_item_t;

// Main thread.
class dropdown_button_control : public button_control {
public:
    // Lets a page add entries to the menu about to open.
    using add_items_function = std::function<void(menu_item_t& menu, memory_arena& arena)>;

    // Neither is copied: the loader and the name must outlive the button.
    dropdown_button_control(resource_loader* menus, const char* menu_name)
        : menus(menus), menu_name(menu_name) {}

    resource_loader* menus;
    const char* menu_name;
    add_items_function add_menu_items;

    // Reads the menu, tells its commands where it opens, lets add_menu_items add to it and shows it
    // below the button unless it is empty. Nothing without a native window or a readable menu.
    void show_menu();

protected:
    ~dropdown_button_control() override = default;
};

// The bottom-left corner of the control in window coordinates: where its drop-downs open.
vec2 dropdown_corner(const control& c);
