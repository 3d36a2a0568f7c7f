// What the title bar and its buttons ask of the native window they sit on. Without a native window
// every answer is the restored, resizable window without a menu bar.
#pragma once

class control;
struct px_window_t;

px_window_t* native_window_of(const control& c);
bool window_is_maximized(const control& c);
bool window_is_full_screen(const control& c);
// Neither fixed-size nor modal.
bool window_is_resizable(const control& c);
bool window_has_menu_bar(const control& c);
