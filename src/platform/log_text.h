// One line to the program's log, from the platform and rendering code.
#pragma once

#include <string_view>

void log_text(std::string_view text);
