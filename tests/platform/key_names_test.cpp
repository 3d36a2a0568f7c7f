// Key names, name lookup and keystroke texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_names.h"
#include "platform/px_event.h"

namespace {

// The buffer has room for one UTF-8 character, at most four bytes and a terminator. Returning a
// `std::string` copies the name before `scratch` goes out of scope, which matters if the result
// points into it.
std::string name_of(int32_t code) {
    char scratch[8];
    return key_name(code, scratch);
}

TEST(key_names, name_of_each_kind_of_code) {
    struct case_t {
        int32_t code;
        const char* name;
    };
    // Two kinds of failure are kept apart. Numbers that are not characters give "<invalid char>":
    // 0x110000 is one past the last Unicode code point and 0xD800 is a surrogate. Zero and named
    // keys without an entry, such as 0x15B right after "reload", give "unknown".
    const case_t cases[] = {
        {px_key_space, "space"},
        {0x61, "a"},
        {0xE9, "\xC3\xA9"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x110000, "<invalid char>"},
        {0xD800, "<invalid char>"},
        {0, "unknown"},
        {px_named_key(0x01), "unknown"},
        {px_key_keypad_enter, "keypad_enter"},
        {px_named_key(0x109), "keypad9"},
        {px_key_page_down, "pagedown"},
        {px_key_f1, "f1"},
        {px_key_f24, "f24"},
        {px_key_super, "super"},
        {px_key_context_menu, "context_menu"},
        {px_named_key(0x15A), "reload"},
        {px_named_key(0x15B), "unknown"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(name_of(c.code), c.name) << std::hex << c.code;
}

TEST(key_names, every_table_name_reads_back_as_its_code) {
    int named = 0;
    // Tries 512 numbers and skips those without a name, so a new table entry in this range is
    // covered without a change to the loop.
    for (uint32_t n = 0; n < 0x200; ++n) {
        const int32_t code = px_named_key(n);
        const std::string name = name_of(code);
        if (name == "unknown")
            continue;
        ++named;
        if (name == "pause")
            continue; // shares its code with "break"
        EXPECT_EQ(key_code_from_name(name.c_str()), code) << name;
    }
    // "pause" is in this count, as it is counted before it is skipped. Adding or removing a name
    // in this range changes the number.
    EXPECT_EQ(named, 86);
}

TEST(key_names, lookup_of_names_and_characters) {
    struct case_t {
        const char* name;
        int32_t code;
    };
    // A result of 0 means no match. Names must match in full and in lower case, so "Comma" fails.
    // Other text must be exactly one well-formed UTF-8 character, which keeps its case: "a" and
    // "A" have different codes, and "ab" has none.
    const case_t cases[] = {
        {"break", px_key_pause},
        {"pause", px_key_pause},
        {"comma", 0x2C},
        {"Comma", 0},
        {"", 0},
        {"a", 0x61},
        {"A", 0x41},
        {"\xC3\xA9", 0xE9},
        {"ab", 0},
        {"\xC3", 0},     // truncated sequence
        {"\xC0\xAF", 0}, // overlong form
        {"plus", 0x2B},
        {"left_bracket", 0x5B},
        {"back_slash", 0x5C},
        {"keypad_equals", px_key_keypad_equals},
        {"Enter", 0},
        {"enter", px_key_enter},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(key_code_from_name(c.name), c.code) << c.name;
}

TEST(key_names, keystroke_texts) {
    struct case_t {
        std::vector<keystroke> keys;
        const char* text;
    };
    // The third field supplies the key when the code is 0, as in "Alt+Space". Modifiers come out
    // as Win, Ctrl, Alt, Shift, whatever order they are combined in. The pause key reads "Break"
    // with Ctrl and "Pause" alone. The letter k is shown as a capital, but é stays small.
    const case_t cases[] = {
        {{{'k', px_mod_ctrl, 0}, {'b', px_mod_ctrl, 0}}, "Ctrl+K, Ctrl+B"},
        {{{px_key_f1, px_mod_super | px_mod_shift, 0}}, "Win+Shift+F1"},
        {{{px_key_pause, px_mod_ctrl, 0}}, "Ctrl+Break"},
        {{{px_key_pause, 0, 0}}, "Pause"},
        {{{0, px_mod_alt, 32}}, "Alt+Space"},
        {{{px_key_keypad_enter, 0, 0}}, "Keypad Enter"},
        {{{px_key_page_down, 0, 0}}, "Pagedown"},
        {{{px_named_key(0x145), px_mod_ctrl | px_mod_alt | px_mod_shift | px_mod_super, 0}},
         "Win+Ctrl+Alt+Shift+Browser Back"},
        {{{0, 0, 0xE9}}, "\xC3\xA9"},
        {{{0, 0, '?'}}, "?"},
        {{{0, 0, -1}}, ""},
        // One keystroke without a name empties the whole text.
        {{{'k', px_mod_ctrl, 0}, {px_named_key(0x01), 0, 0}}, ""},
        {{{'k', px_mod_ctrl, 0}, {0, 0, 0}}, ""},
        {{}, ""},
    };
    for (const case_t& c : cases) {
        // The keystrokes are passed as a begin and end pointer; for the empty list the two are
        // equal, and the text is empty.
        EXPECT_EQ(keystroke_text(c.keys.data(), c.keys.data() + c.keys.size()), c.text) << c.text;
    }
}

} // namespace
