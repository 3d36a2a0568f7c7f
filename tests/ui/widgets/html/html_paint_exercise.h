// Shows any bytes in an HTML control and paints it into a recording context at a few widths, as HTML
// and as plain text; checks that every painted rectangle is made of numbers.
#pragma once

#include "core/text/substring.h"

#include <string>

// The fonts must be set up (fontconfig pointed at a font set, the glyph-cache hooks installed).
// Empty when every check held, otherwise what failed.
std::string paint_html(substring input);
