// Runs any bytes through the HTML parser and the cascade and checks what must hold for every input.
#pragma once

#include "core/text/substring.h"

#include <string>

namespace zarirevu {

// Empty when every check held, otherwise what failed: no html root, a tree deeper than the parser's
// cap, or a log line with a control character or more input than the bound.
std::string exercise_html(substring input);

} // namespace zarirevu
