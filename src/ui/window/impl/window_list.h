// Every window of the process, from the least to the most recently focused. Main thread.
#pragma once

#include <vector>

class window_impl;
struct px_window_t;

// The list holds no references: a window joins when made and leaves when destroyed.
std::vector<window_impl*>& window_list();
// The windows whose native window still exists, in list order.
std::vector<window_impl*> list_windows();
// The window over the native window; none for null or when no window has it.
window_impl* find_window(const px_window_t* native);
// Moves the window to the end of the list (it just gained the focus).
void move_window_to_end(window_impl* w);
