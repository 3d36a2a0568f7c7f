// Colours written as text in themes, colour schemes and annotations: "#" hexadecimal forms and the
// X11 colour names.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (alpha ff when not given), or a colour name compared
// without ASCII case, with spaces and tabs dropped when the text holds a space. False, with out
// unchanged, for anything else.
[[nodiscard]] bool parse_color(substring text, rgba8& out);
