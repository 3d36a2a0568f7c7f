// The context-menu container: its right click, its variables and its builder.
#include "text/builders/menus/context_menu_container.h"

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "text/builders/menus/menu_captions.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/values/load_value_operation.h"

// Carries a menu name, a resource loader and a set of variables from a builder to a container,
// which uses them when it is right-clicked. handle_event() takes a single right click, and
// open_menu() then loads the menu, expands its captions and shows it; other events go to the base
// container. The menu is loaded at each click, so it follows the values set by the latest
// update().
bool context_menu_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_button && event.button.button == px_button_right &&
        event.button.click_count == 1) {
        open_menu(event.button.position);
        return true;
    }
    return basic_container_control::handle_event(event);
}

void context_menu_control::open_menu(vec2 position) {
    // Expanded captions are copied into this arena and the items point at them, so it is handed
    // over together with root when the menu is shown.
    auto arena = std::make_unique<memory_arena>(2048, 2048);
    value merged;
    // A menu that cannot be read still opens, empty.
    if (menu_name)
        load_resource_values(menu_name, menus, merged);
    menu_item_t root = load_menu(merged, *arena);
    expand_menu_captions(context, root, *arena);
    px_window_t* native = window() ? window()->native_window() : nullptr;
    if (!native)
        return;
    px_show_context_menu(native, position, std::move(root), std::move(arena));
}

void context_menu_control::add_context_variables(context_variable_map& map, const vec2*) {
    for (const auto& [name, text] : context)
        map[name] = text;
}

SP<control> context_menu_builder::make() {
    SP<control> container(new context_menu_control);
    // A new container is filled by the same code as an existing one, so a value added to the
    // control needs copying only in update().
    update(*container);
    return container;
}

void context_menu_builder::update(control& existing) {
    auto& container = static_cast<context_menu_control&>(existing);
    container.menus = menus;
    container.context = context;
    container.menu_name = menu_name;
    reconcile_single_child(container, *child);
}

bool context_menu_builder::accepts(control* existing) {
    return dynamic_cast<context_menu_control*>(existing) != nullptr;
}
