// Our own native menu: what a menu bar or popup shows, item by item, before it is drawn. Ids are
// indices into the owner's entry table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class native_item_kind : uint8_t { string, separator, popup };

struct native_menu;

struct native_menu_item {
    native_item_kind kind = native_item_kind::string;
    uint32_t id = 0;
    // Caption with "&" access-key markers, a tab and the shortcut text.
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool owner_draw = false;
    // The menu's default entry, drawn in bold.
    bool is_default = false;
    std::unique_ptr<native_menu> submenu;
};

struct native_menu {
    std::vector<native_menu_item> items;

    void append(native_menu_item item) { items.push_back(std::move(item)); }
    // Clamped to the end.
    void insert(size_t position, native_menu_item item);
    // Gives the item back so that a submenu there can be kept or dropped.
    native_menu_item remove(size_t position);
};
