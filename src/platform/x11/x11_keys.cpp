// The keysym table: the keys a keyboard names, mapped to the system's key codes.
#include "platform/x11/x11_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/px_event.h"

namespace {

// Maps many keysyms to one code: left and right modifiers share a code, and so do navigation keys
// and their keypad twins. The lookup takes the first match, so a second entry for the same keysym
// would have no effect.
struct keysym_pair {
    unsigned long keysym;
    int32_t key_code;
};

// clang-format off
constexpr keysym_pair keysym_table[] = {
    {XK_Control_L, px_key_ctrl}, {XK_Control_R, px_key_ctrl},
    {XK_Shift_L, px_key_shift}, {XK_Shift_R, px_key_shift},
    {XK_Alt_L, px_key_alt}, {XK_Alt_R, px_key_alt}, {XK_Meta_L, px_key_alt}, {XK_Meta_R, px_key_alt},
    {XK_Super_L, px_key_super}, {XK_Super_R, px_key_super},
    {XK_BackSpace, px_key_backspace}, {XK_Tab, px_key_tab}, {XK_ISO_Left_Tab, px_key_tab},
    {XK_Clear, px_key_clear}, {XK_KP_Begin, px_key_clear},
    {XK_Return, px_key_enter}, {XK_KP_Enter, px_key_keypad_enter},
    {XK_Pause, px_key_pause}, {XK_Break, px_key_pause}, {XK_Cancel, px_key_pause},
    {XK_Escape, px_key_escape}, {XK_space, px_key_space}, {XK_KP_Space, px_key_space},
    {XK_Delete, px_key_delete}, {XK_KP_Delete, px_key_delete},
    {XK_KP_0, px_named_key(0x100)}, {XK_KP_1, px_named_key(0x101)}, {XK_KP_2, px_named_key(0x102)},
    {XK_KP_3, px_named_key(0x103)}, {XK_KP_4, px_named_key(0x104)}, {XK_KP_5, px_named_key(0x105)},
    {XK_KP_6, px_named_key(0x106)}, {XK_KP_7, px_named_key(0x107)}, {XK_KP_8, px_named_key(0x108)},
    {XK_KP_9, px_named_key(0x109)},
    {XK_KP_Decimal, px_key_keypad_period}, {XK_KP_Separator, px_key_keypad_period},
    {XK_KP_Divide, px_key_keypad_divide}, {XK_KP_Multiply, px_key_keypad_multiply},
    {XK_KP_Subtract, px_key_keypad_minus}, {XK_KP_Add, px_key_keypad_plus}, {XK_KP_Equal, px_key_keypad_equals},
    {XK_Up, px_key_up}, {XK_KP_Up, px_key_up}, {XK_Down, px_key_down}, {XK_KP_Down, px_key_down},
    {XK_Right, px_key_right}, {XK_KP_Right, px_key_right}, {XK_Left, px_key_left}, {XK_KP_Left, px_key_left},
    {XK_Insert, px_key_insert}, {XK_KP_Insert, px_key_insert},
    {XK_Home, px_key_home}, {XK_KP_Home, px_key_home}, {XK_End, px_key_end}, {XK_KP_End, px_key_end},
    {XK_Prior, px_key_page_up}, {XK_KP_Prior, px_key_page_up},
    {XK_Next, px_key_page_down}, {XK_KP_Next, px_key_page_down},
    {XK_Print, px_key_sysreq}, {XK_Sys_Req, px_key_sysreq}, {XK_Menu, px_key_context_menu},
    {XF86XK_Back, px_named_key(0x145)}, {XF86XK_Forward, px_named_key(0x146)},
    {XF86XK_Reload, px_named_key(0x147)}, {XF86XK_Stop, px_named_key(0x148)},
    {XF86XK_Search, px_named_key(0x149)}, {XF86XK_Favorites, px_named_key(0x14A)},
    {XF86XK_HomePage, px_named_key(0x14B)},
};
// clang-format on

} // namespace

// Tries the function-key range, the table, Latin-1 and Unicode in turn. Space must be in the
// table, because the Latin-1 test starts above 0x20.
int32_t x11_key_code(unsigned long keysym) {
    // Relies on the F-key codes running in step with the keysyms: XK_F3 gives px_key_f1 + 2.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return px_key_f1 + static_cast<int32_t>(keysym - XK_F1);
    for (const keysym_pair& pair : keysym_table) {
        if (pair.keysym == keysym)
            return pair.key_code;
    }
    // Latin-1 keysyms are their characters; unshifted letters are lower case already, but a
    // layout that puts capitals on the first level still gives lower-case codes.
    if ((keysym > 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        // Folds ASCII capitals only: 0x41 becomes 0x61, while an accented capital such as 0xC9 is
        // returned unchanged.
        if (keysym >= 'A' && keysym <= 'Z')
            return static_cast<int32_t>(keysym - 'A' + 'a');
        return static_cast<int32_t>(keysym);
    }
    // Unicode keysyms carry their code point.
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return static_cast<int32_t>(keysym - 0x1000000);
    // Older keysyms of other scripts end here, such as 0x6C1 (Cyrillic a), for which
    // x11_keysym_needs_latin returns true.
    return 0;
}

// Rules out the keysyms that need no substitute, so whatever is left counts as another script.
bool x11_keysym_needs_latin(unsigned long keysym) {
    if (keysym < 0x100)
        return false;
    // Function, keypad, modifier and multimedia keys keep their own codes.
    const unsigned long page = keysym & 0xFFFFFF00;
    // Masking the low byte compares whole blocks of 256 keysyms: 0xFF08 (BackSpace) falls in
    // 0xFF00, and XK_ISO_Left_Tab in 0xFE00.
    if (page == 0xFF00 || page == 0xFE00 || page == 0x1008FF00)
        return false;
    // Unicode keysyms below 0x1000100 are Latin-1 characters in another form, so 0x10000E9 gives
    // false and 0x1000416 gives true.
    return !(keysym >= 0x1000000 && keysym < 0x1000100);
}

// Tests each bit on its own, so combinations add up: state 0x5 gives shift and ctrl. Bits not
// tested, such as Caps Lock (bit 1), are dropped and cannot disturb a shortcut comparison. X
// reports the state from just before the event, so pressing shift does not yet show its own flag.
uint32_t x11_modifiers(unsigned int state) {
    uint32_t flags = 0;
    if (state & (1u << 0))
        flags |= px_mod_shift;
    if (state & (1u << 2))
        flags |= px_mod_ctrl;
    if (state & (1u << 3))
        flags |= px_mod_alt;
    if (state & (1u << 6))
        flags |= px_mod_super;
    // Buttons held during the event; X numbers the middle button 2 and the right button 3.
    if (state & (1u << 8))
        flags |= px_mod_left_button;
    if (state & (1u << 9))
        flags |= px_mod_middle_button;
    if (state & (1u << 10))
        flags |= px_mod_right_button;
    return flags;
}
