// What a menu item's native text shows: the caption without its access-key markers, which letter
// is underlined, and the shortcut after the tab.
#pragma once

#include <string>
#include <string_view>

struct menu_text {
    std::string caption;
    // Byte offset and length of the underlined character in caption; npos when none.
    size_t mnemonic_at = std::string::npos;
    size_t mnemonic_length = 0;
    // The underlined character lower-cased when it is ASCII; 0 when none.
    char letter = 0;
    std::string shortcut;
};

// "&&" is a literal "&"; the first "&" before another character marks that character.
menu_text parse_menu_text(std::string_view text);
