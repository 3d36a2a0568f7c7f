// Link label and tab builders.
#include "ui/builders/controls/tab_builders.h"

#include <memory>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/pixel_snap.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/widgets/buttons/link_label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

// --- link label ---

SP<control> link_label_builder::make() {
    SP<link_label_control> c(new link_label_control(text));
    update(*c);
    return c;
}

void link_label_builder::update(control& existing) {
    auto& link = static_cast<link_label_control&>(existing);
    link.set_text(text);
    // Text, action and tool tip are all overwritten, so nothing from an earlier builder stays on a
    // reused link.
    link.on_click = action;
    link.set_tool_tip(tool_tip);
    update_basic(link);
}

bool link_label_builder::accepts(control* existing) {
    return dynamic_cast<link_label_control*>(existing) != nullptr;
}

// --- tab ---

tab_builder::tab_builder(std::string text, std::function<void()> callback)
    : button_builder(std::move(text), std::move(callback)) {
    // Set after the base constructor has run, so it replaces any class chosen there.
    theme_class = "tab";
}

tab_builder::tab_builder(std::unique_ptr<control_builder> content, std::function<void()> callback)
    : button_builder(std::move(content), std::move(callback)) {
    theme_class = "tab";
}

void tab_builder::update(control& existing) {
    button_builder::update(existing);
    auto& button = static_cast<button_control&>(existing);
    if (selected) {
        // The attribute still holds the state of the last update, so it must be read before it is
        // set below. Only a tab that becomes selected scrolls; later updates leave the user's
        // scroll position alone.
        if (!(button.attributes() & theme_attribute::selected)) {
            if (scroll_area_control* area = find_enclosing_scroll_area(&button)) {
                rect r = visible_rect_in_scroll_areas(area, &button);
                // Room on both sides brings part of the neighbouring tabs into view: at scale 1 a
                // tab from 200 to 300 asks for 152 to 348.
                const double room = ui_scaled(48);
                r.x0 -= room;
                r.x1 += room;
                area->scroll_rect_into_view(r, 1, true, true);
            }
        }
        button.add_attributes(theme_attribute::selected, true);
    } else {
        button.remove_attributes(theme_attribute::selected, true);
    }
    // Written on every update, so a tab that is no longer next to the selected one loses the mark.
    button.set_attributes(theme_attribute::left_of_selected, left_of_selected, true);
    button.set_attributes(theme_attribute::right_of_selected, right_of_selected, true);
    if (menus && menu_name) {
        // The handler is stored in the button it refers to. The loader and the name are kept as
        // plain pointers, so both must stay valid until the handler is replaced or the button
        // goes.
        button.on_secondary_click = [&button, menus = menus, name = menu_name](vec2 position) {
            ::window* w = button.window();
            px_window_t* native = w ? w->native_window() : nullptr;
            if (!native)
                return;
            // The menu is loaded anew for each click. The arena passed to load_menu is handed over
            // together with the menu, so the memory behind the items is not released when this
            // handler returns.
            auto arena = std::make_unique<memory_arena>(2048, 2048);
            value merged;
            load_resource_values(name, menus, merged);
            menu_item_t root = load_menu(merged, *arena);
            px_show_context_menu(native, position, std::move(root), std::move(arena));
        };
    } else {
        // A reused button may still carry the handler of an earlier update.
        button.on_secondary_click = nullptr;
    }
}
