// Focus as the control tree holds it: the chain of focused_child links from the root, focused while
// the root is its window's root and the window has the keyboard focus.
#pragma once

class control;

// Every control from c up to its root is its parent's focused child, the root is its window's root
// control, and the native window has the keyboard focus.
bool is_focused(const control& c);
// is_focused and c has no focused child.
bool is_focus_leaf(const control& c);
// focus_lost along c's focus chain, deepest first.
void chain_focus_lost(control& c);
// on_focus_gained, then every listener's focus_gained.
void focus_gained(control& c);
// on_focus_lost, then every listener's focus_lost.
void focus_lost(control& c);
