// Key codes and modifier flags from X keysyms and key-event state masks; no Xlib types needed.
#pragma once

#include <cstdint>

// The key code of a keysym: a printable key is its unshifted character (letters lower case), other
// keys a named code; 0 for a keysym with no key code.
int32_t x11_key_code(unsigned long keysym);

// True for keysyms of other scripts, for which a Latin keysym of another layout group is looked up,
// so that ctrl+c works whatever the layout.
bool x11_keysym_needs_latin(unsigned long keysym);

// X state bits (ShiftMask 1, ControlMask 4, Mod1Mask 8 alt, Mod4Mask 64 super, Button1Mask 256,
// Button2Mask 512, Button3Mask 1024) as modifier flags.
uint32_t x11_modifiers(unsigned int state);
