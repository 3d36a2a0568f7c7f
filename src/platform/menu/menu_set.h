// The main menu as read from its file plus the menus others register by name; every change
// rebuilds the main menu, splicing a "$name" entry into the entries registered as name.
#pragma once

#include "platform/menu/menu_item.h"

#include <map>
#include <memory>
#include <string>

class memory_arena;
class value;

class menu_set {
public:
    menu_set();
    ~menu_set();
    menu_set(const menu_set&) = delete;
    menu_set& operator=(const menu_set&) = delete;

    // The merged value of the main menu files.
    void set_main_menu(const value& merged);
    // Registers or replaces a named menu; the set owns tree and arena.
    void register_menu(const std::string& name, menu_item_t root, std::unique_ptr<memory_arena> arena);

    // Changes between these rebuild once, at the outermost end.
    void begin_update() { ++nesting_; }
    void end_update();

    const menu_item_t& main_menu() const { return main_menu_; }

private:
    struct named_menu {
        menu_item_t root;
        std::unique_ptr<memory_arena> arena;
        bool expanding = false;
    };

    void rebuild();
    void expand(const menu_item_t& source, menu_item_t& into, memory_arena& arena);

    menu_item_t main_menu_;
    std::unique_ptr<memory_arena> main_arena_;
    std::map<std::string, named_menu> named_;
    int nesting_ = 0;
    bool dirty_ = false;
};
