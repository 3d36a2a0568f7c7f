/*
 * Runs parse_menu_text over a table of native menu strings and compares the caption, the marked
 * character's place, length and letter, and the shortcut with each row.
 */
#include "ui/window/menu/menu_text.h"

#include <gtest/gtest.h>

namespace {

// Positions count bytes in the finished caption: "&&" shrinks to one "&", so the C of "Save &
// Close" is at 7. The two-byte UTF-8 character has length 2 and letter 0.
TEST(menu_text, markers_give_the_caption_its_underlined_character_and_the_tab_the_shortcut) {
    struct text_case {
        const char* native;
        std::string caption;
        size_t at;
        size_t length;
        char letter;
        std::string shortcut;
    };
    // Stands for a caption without a marked character; length and letter are then 0.
    constexpr size_t none = std::string::npos;
    const text_case cases[] = {
        {"&File", "File", 0, 1, 'f', ""},
        {"Save && &Close\tCtrl+S", "Save & Close", 7, 1, 'c', "Ctrl+S"},
        {"Save && Close", "Save & Close", none, 0, 0, ""},
        {"Re&do\tCtrl+Shift+Z", "Redo", 2, 1, 'd', "Ctrl+Shift+Z"},
        // Only the first marker counts; a trailing "&" is text.
        {"&a &b &", "a b &", 0, 1, 'a', ""},
        {"&\xC3\x9C"
         "ber",
         "\xC3\x9C"
         "ber",
         0, 2, 0, ""},
        {"Step &2", "Step 2", 5, 1, '2', ""},
        {"", "", none, 0, 0, ""},
    };
    for (const text_case& c : cases) {
        const menu_text text = parse_menu_text(c.native);
        EXPECT_EQ(text.caption, c.caption) << c.native;
        EXPECT_EQ(text.mnemonic_at, c.at) << c.native;
        EXPECT_EQ(text.mnemonic_length, c.length) << c.native;
        EXPECT_EQ(text.letter, c.letter) << c.native;
        EXPECT_EQ(text.shortcut, c.shortcut) << c.native;
    }
}

} // namespace
