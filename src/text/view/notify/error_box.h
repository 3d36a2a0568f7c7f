// The modal error box of the text engine's messages.
#pragma once

#include <string>

// Main thread. Until the platform's message boxes are in, the text goes to standard error.
void show_error_box(const std::string& text);
