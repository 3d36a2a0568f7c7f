// The modal error box of the text engine's messages.
#pragma once

#include <string>

// Main thread: a message box owned by no window.
void show_error_box(const std::string& text);
