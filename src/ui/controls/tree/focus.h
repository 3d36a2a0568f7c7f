// Focus as the control tree holds it: the chain of focused_child links from the root, focused while
// the root is its window's root and the window has the keyboard focus.
#pragma once

class control;
struct px_window_t;

// Gives a native window the keyboard focus: px_set_focus, unless a test puts another in its place
// (null puts px_set_focus back).
// A plain function: a process-wide hook slot with no state of its own.
using native_focus_hook = void (*)(px_window_t* native);
void set_native_focus_hook(native_focus_hook hook);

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

// Points the focused_child links from c up to stop (or the root) at c. Controls that lose the focus
// hear it deepest first, then the highest changed ancestor and the chain below it hear that they
// gained it. Without a stop the window learns that the focus moved and its native window is given
// the keyboard focus.
void focus(control& c, control* stop = nullptr);
// As focus, but c's own focused descendants lose the focus first.
void focus_as_leaf(control& c, control* stop = nullptr);
