// Runs any bytes through the HTML parser, the cascade and layout and checks what must hold for every
// input.
#pragma once

#include "core/text/substring.h"

#include <string>

namespace zarirevu {

// Empty when every check held, otherwise what failed: no html root, a tree deeper than the parser's
// cap, a log line with a control character or more input than the bound, or a layout with a value
// that is not a number or a run or box that belongs to nothing.
std::string exercise_html(substring input);

} // namespace zarirevu
