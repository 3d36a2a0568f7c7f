// Keysyms to key codes, and X state masks to modifier flags.
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/px_event.h"
#include "platform/x11/x11_keys.h"

namespace {

// Runs a table of keysyms through the conversion and compares key codes. Left and right modifiers
// share one code, letters give the lower-case character whichever case the keysym has, and the
// keypad's navigation keysyms give the codes of the ordinary keys. Lock keys and a zero keysym
// give 0, meaning no key code. A Unicode keysym is the code point plus 0x1000000, so 0x1000430
// gives 0x430.
TEST(x11_keys, keysyms_give_the_key_codes_of_the_keys_they_name) {
    struct case_t {
        unsigned long keysym;
        int32_t code;
    };
    const case_t cases[] = {
        {XK_Control_L, px_key_ctrl},
        {XK_Control_R, px_key_ctrl},
        {XK_Shift_R, px_key_shift},
        {XK_Alt_L, px_key_alt},
        {XK_Meta_L, px_key_alt},
        {XK_Super_L, px_key_super},
        {XK_Super_R, px_key_super},
        {XK_Return, px_key_enter},
        {XK_KP_Enter, px_key_keypad_enter},
        {XK_BackSpace, px_key_backspace},
        {XK_Tab, px_key_tab},
        {XK_ISO_Left_Tab, px_key_tab},
        {XK_Pause, px_key_pause},
        {XK_Break, px_key_pause},
        {XK_Escape, px_key_escape},
        {XK_space, px_key_space},
        {XK_Delete, px_key_delete},
        {XK_KP_0, px_key_keypad0},
        {XK_KP_9, px_named_key(0x109)},
        {XK_KP_Decimal, px_key_keypad_period},
        {XK_KP_Divide, px_key_keypad_divide},
        {XK_KP_Multiply, px_key_keypad_multiply},
        {XK_KP_Subtract, px_key_keypad_minus},
        {XK_KP_Add, px_key_keypad_plus},
        {XK_KP_Home, px_key_home},
        {XK_KP_Begin, px_key_clear},
        {XK_Up, px_key_up},
        {XK_Down, px_key_down},
        {XK_Right, px_key_right},
        {XK_Left, px_key_left},
        {XK_Insert, px_key_insert},
        {XK_Home, px_key_home},
        {XK_End, px_key_end},
        {XK_Prior, px_key_page_up},
        {XK_Next, px_key_page_down},
        {XK_F1, px_key_f1},
        {XK_F12, px_named_key(0x125)},
        {XK_F24, px_key_f24},
        {XK_Print, px_key_sysreq},
        {XK_Menu, px_key_context_menu},
        {XF86XK_Back, px_key_browser_back},
        {XF86XK_HomePage, px_key_browser_home},
        {XK_a, 'a'},
        {XK_A, 'a'},
        {XK_z, 'z'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_semicolon, ';'},
        {XK_equal, '='},
        {XK_comma, ','},
        {XK_minus, '-'},
        {XK_period, '.'},
        {XK_slash, '/'},
        {XK_grave, '`'},
        {XK_bracketleft, '['},
        {XK_backslash, '\\'},
        {XK_bracketright, ']'},
        {XK_apostrophe, '\''},
        {XK_eacute, 0xE9},
        {0x1000430, 0x430},
        {XK_Num_Lock, 0},
        {XK_Caps_Lock, 0},
        {0, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(x11_key_code(c.keysym), c.code) << std::hex << c.keysym;
}

// Letters of the Latin script, accented ones included, and keys that name a function are usable as
// they are; Cyrillic and Greek letters are not, whether they come as an old-style keysym or as a
// Unicode one such as 0x1000441.
TEST(x11_keys, only_keys_of_other_scripts_look_for_a_latin_layout) {
    EXPECT_FALSE(x11_keysym_needs_latin(XK_c));
    EXPECT_FALSE(x11_keysym_needs_latin(XK_eacute));
    EXPECT_FALSE(x11_keysym_needs_latin(XK_Return));
    EXPECT_FALSE(x11_keysym_needs_latin(XF86XK_Back));
    EXPECT_FALSE(x11_keysym_needs_latin(XK_ISO_Left_Tab));
    EXPECT_TRUE(x11_keysym_needs_latin(XK_Cyrillic_es));
    EXPECT_TRUE(x11_keysym_needs_latin(XK_Greek_alpha));
    EXPECT_TRUE(x11_keysym_needs_latin(0x1000441));
}

// The masks are written as the numbers of the X protocol: 1 Shift, 4 Control, 8 Mod1, 64 Mod4, and
// 256, 512 and 1024 for buttons one to three. Each call combines several bits, so a conversion
// that stopped at the first match would fail.
TEST(x11_keys, state_masks_become_modifier_flags) {
    EXPECT_EQ(x11_modifiers(1 | 4), px_mod_shift | px_mod_ctrl);
    EXPECT_EQ(x11_modifiers(8 | 64), px_mod_alt | px_mod_super);
    EXPECT_EQ(x11_modifiers(256 | 512 | 1024),
              px_mod_left_button | px_mod_middle_button | px_mod_right_button);
    // Num Lock (Mod2) and Caps Lock carry no flag.
    EXPECT_EQ(x11_modifiers(2 | 16), 0u);
}

} // namespace
