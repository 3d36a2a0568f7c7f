// A window of the menu machinery: a native window with a window over it whose only aspect hands
// every event to the menu code, and whose root control fills it.
#pragma once

#include <cstdint>
#include <functional>

class control;
class window_impl;
struct px_event_t;
struct px_window_t;

// Takes the event; true consumes it.
// A std::function: one receiver for every event, a lambda of the menu code.
using menu_event_function = std::function<bool(px_window_t* native, px_event_t& event)>;

// None when the native window cannot be made. flags are px_create_window's.
window_impl* make_menu_window(px_window_t* parent, double width, double height, uint32_t flags, control* root,
                              menu_event_function on_event);
