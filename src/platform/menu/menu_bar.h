// The window procedure's side of menu bars: Alt and Alt with a heading's letter open the bar's
// menus, and the bar window follows its window's size.
#pragma once

#include <cstdint>

struct px_window_t;

// Whether the window shows the main menu as its menu bar: allowed, no title bar of its own, and not
// hidden until Alt.
bool menu_bar_shown(const px_window_t* window);
// After the window's handler had a key: Alt with a top-level mnemonic letter opens that heading,
// Alt pressed and released alone opens the first; a bar hidden until Alt shows meanwhile. True when
// the key opened a menu: it types nothing then.
bool menu_bar_key(px_window_t* window, int32_t key_code, bool down, bool repeat, uint32_t modifiers,
                  bool handled);
// The window's client area changed size: its bar window takes the new width.
void menu_bar_follow_size(px_window_t* window);
