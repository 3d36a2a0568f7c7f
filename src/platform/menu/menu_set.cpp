/*
 * Combines the main menu with the menus registered by name and installs the result through
 * px_set_main_menu. Each change is wrapped in an update and marks the set dirty; the end of the
 * outermost update rebuilds once. The expanded tree gets an arena of its own, so the sources stay
 * here for the next rebuild.
 */
#include "platform/menu/menu_set.h"

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_parse.h"

#include <cstring>

menu_set::menu_set() : main_arena_(std::make_unique<memory_arena>(2048, 2048)) {}

menu_set::~menu_set() = default;

void menu_set::set_main_menu(const value& merged) {
    begin_update();
    auto arena = std::make_unique<memory_arena>(2048, 2048);
    // Loaded before the old arena is replaced, so the old tree is gone when its strings are freed.
    main_menu_ = load_menu(merged, *arena);
    main_arena_ = std::move(arena);
    dirty_ = true;
    end_update();
}

void menu_set::register_menu(const std::string& name, menu_item_t root, std::unique_ptr<memory_arena> arena) {
    begin_update();
    named_[name] = named_menu{std::move(root), std::move(arena), false};
    dirty_ = true;
    end_update();
}

void menu_set::end_update() {
    // Three registrations inside one outer update take the depth back to 1 each time, and only the
    // outer end reaches 0.
    if (--nesting_ == 0 && dirty_) {
        dirty_ = false;
        rebuild();
    }
}

void menu_set::rebuild() {
    // Menus registered before the main menu is read just wait in named_; nothing is installed yet.
    if (main_menu_.children.empty())
        return;
    auto arena = std::make_unique<memory_arena>(4096, 4096);
    menu_item_t root;
    expand(main_menu_, root, *arena);
    px_set_main_menu(std::move(root), std::move(arena));
}

void menu_set::expand(const menu_item_t& source, menu_item_t& into, memory_arena& arena) {
    for (const menu_item_t& entry : source.children) {
        // "$tools" is replaced by the entries registered as "tools", at the same level. An unknown
        // name adds nothing.
        if (entry.command[0] == '$') {
            auto found = named_.find(entry.command + 1);
            // A menu that splices itself, directly or through others, is expanded once.
            if (found != named_.end() && !found->second.expanding) {
                found->second.expanding = true;
                expand(found->second.root, into, arena);
                found->second.expanding = false;
            }
            continue;
        }
        menu_item_t copy;
        copy.caption = arena.copy_c_str(substring(entry.caption));
        copy.command = arena.copy_c_str(substring(entry.command));
        copy.mnemonic = entry.mnemonic ? arena.copy_c_str(substring(entry.mnemonic)) : nullptr;
        copy.checkbox = entry.checkbox;
        // Children are expanded too, so "$name" entries also work inside submenus.
        expand(entry, copy, arena);
        into.children.push_back(std::move(copy));
    }
}
