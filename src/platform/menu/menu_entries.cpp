/*
 * Turns menu trees into native menus and keeps their entries current. Appending gives each leaf an
 * id that indexes a table of its caption, command and user data; updating uses that id to ask the
 * delegate for the entry's state, and removes what should not show. Restoring replays the recorded
 * removals backwards, which lets a menu that is kept between openings be updated again.
 */
#include "platform/menu/menu_entries.h"

#include "platform/menu/menu_parse.h"

#include <cstring>

void append_menu_items(native_menu& menu, const menu_item_t& root, void* user_data, menu_entry_table& table,
                       bool owner_draw) {
    for (const menu_item_t& child : root.children) {
        native_menu_item item;
        item.text = menu_caption_text(child.caption, child.mnemonic);
        if (child.children.empty()) {
            // The id is the index the push below fills. With one placeholder in the table, the
            // leaves New, "-" and Open get 1, 2 and 3; popups take no slot.
            item.id = static_cast<uint32_t>(table.size());
            if (std::strcmp(child.caption, "-") == 0) {
                item.kind = native_item_kind::separator;
                item.text.clear();
            }
            // Stores the tree's pointers, not copies, so the table is usable only as long as those
            // strings live.
            table.push_back(menu_entry{child.caption, child.command, child.mnemonic, user_data});
        } else {
            item.kind = native_item_kind::popup;
            item.owner_draw = owner_draw;
            item.submenu = std::make_unique<native_menu>();
            append_menu_items(*item.submenu, child, user_data, table, false);
        }
        menu.append(std::move(item));
    }
}

namespace {

void remove_item(native_menu& menu, size_t position, removed_menu_entries* removed, bool destroy) {
    native_menu_item item = menu.remove(position);
    // The position is the one at the moment of removal, with earlier removals already applied;
    // restoring depends on that.
    if (!destroy && removed)
        (*removed)[&menu].emplace_back(position, item.id);
}

} // namespace

void update_menu_items(px_menu_delegate* delegate, px_window_t* window, native_menu& menu,
                       const menu_entry_table& table, removed_menu_entries* removed, bool recurse,
                       bool destroy) {
    if (!delegate)
        return;
    // Whether something other than a separator was kept since the last kept separator. False at
    // the start, which drops a leading separator.
    bool kept_non_separator = false;
    const bool had_items = !menu.items.empty();
    size_t position = 0;
    while (position < menu.items.size()) {
        native_menu_item& item = menu.items[position];
        if (item.kind == native_item_kind::popup) {
            if (recurse)
                update_menu_items(delegate, window, *item.submenu, table, removed, recurse, destroy);
            kept_non_separator = true;
            ++position;
            continue;
        }
        if (item.id >= table.size()) {
            ++position;
            continue;
        }
        const menu_entry& entry = table[item.id];
        menu_item_state state;
        state.caption = entry.caption;
        std::vector<keystroke> keys;
        // An entry without a command is not queried and keeps the defaults: enabled, unchecked and
        // visible.
        if (entry.command[0] != '\0')
            delegate->query(entry.command, window, entry.user_data, state, keys);
        const bool separator = std::strcmp(entry.caption, "-") == 0;
        if ((separator && !kept_non_separator) || !state.visible) {
            // The next item moves into this position, so position stays put; item no longer refers
            // to the removed entry.
            remove_item(menu, position, removed, destroy);
            continue;
        }
        if (separator) {
            item.kind = native_item_kind::separator;
            item.text.clear();
            kept_non_separator = false;
        } else {
            // Kind and text are written at each update because a restored placeholder has only its
            // id and a dummy text.
            item.kind = native_item_kind::string;
            item.text = menu_caption_text(state.caption.c_str(), entry.mnemonic);
            const std::string shortcut = keystroke_text(keys.data(), keys.data() + keys.size());
            if (!shortcut.empty())
                item.text += "\t" + shortcut;
            item.enabled = state.enabled;
            item.checked = state.checked;
            kept_non_separator = true;
        }
        ++position;
    }
    // Drops a trailing separator. From New, "-", a hidden Open and "-", the loop leaves New and
    // the first "-", and this leaves New.
    if (had_items && !kept_non_separator && !menu.items.empty() && menu.items.back().id < table.size() &&
        menu.items.back().kind != native_item_kind::popup)
        remove_item(menu, menu.items.size() - 1, removed, destroy);
}

void restore_menu_items(native_menu& menu, removed_menu_entries& removed) {
    auto found = removed.find(&menu);
    if (found == removed.end())
        return;
    // The reverse order makes each recorded position valid again. For ids 1 to 4 with removals (2,
    // id 3), (2, id 4) and (1, id 2), inserting 2, 4 and then 3 brings back 1, 2, 3, 4.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        native_menu_item item;
        item.id = it->second;
        item.text = "Restored from abyss";
        menu.insert(it->first, std::move(item));
    }
    removed.erase(found);
}
