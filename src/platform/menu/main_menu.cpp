/*
 * Keeps the installed main menu together with the arena behind its strings, and derives the
 * headings' access letters from it. Installing a menu replaces this shared state first and only
 * then rebuilds the bars of the windows that show one. The getters return references into the same
 * state, so their contents change with the next installation.
 */
#include "platform/menu/main_menu.h"

#include "core/memory/memory_arena.h"
#include "platform/menu/menu_bar.h"
#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/window_record.h"

#include <cstring>

namespace {

struct main_menu_state {
    menu_item_t root;
    std::unique_ptr<memory_arena> arena;
    std::vector<char> letters;
    std::string letter_text;
};

main_menu_state& state() {
    static main_menu_state menu;
    return menu;
}

} // namespace

void px_set_main_menu(menu_item_t root, std::unique_ptr<memory_arena> arena) {
    main_menu_state& menu = state();
    // The tree is replaced before the arena: the old tree's strings point into the old arena,
    // which the next line frees.
    menu.root = std::move(root);
    menu.arena = std::move(arena);
    menu.letters.clear();
    menu.letter_text.clear();
    for (const menu_item_t& heading : menu.root.children) {
        char letter = 0;
        if (heading.mnemonic && std::strlen(heading.mnemonic) == 1) {
            letter = heading.mnemonic[0];
            if (letter >= 'A' && letter <= 'Z')
                letter = static_cast<char>(letter - 'A' + 'a');
            menu.letter_text += letter;
        }
        // Pushed even when 0, so that positions match heading indexes: mnemonics "F", none and
        // "Ed" give 'f', 0, 0 here and "f" as the text.
        menu.letters.push_back(letter);
    }
    // Every window's bar follows; a bar can make windows, so the list is walked by position.
    std::vector<px_window_t*> windows = px_windows();
    for (px_window_t* window : windows) {
        if (px_window_alive(window) && menu_bar_shown(window))
            px_set_menu_bar(window, menu.root);
    }
}

const menu_item_t& px_main_menu() {
    return state().root;
}
const std::vector<char>& px_main_menu_mnemonic_list() {
    return state().letters;
}
const std::string& px_main_menu_mnemonics() {
    return state().letter_text;
}
