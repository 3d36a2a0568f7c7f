// Theme values that depend on the palette, computed again each time a rule is applied, so that a
// palette change shows without compiling the theme again.
#pragma once

#include "ui/resources/theme/theme_rule.h"

// Argument: the property's value as written, "var(--accent)" or a palette-name array ([name, alpha],
// [name, "grayscale", percent], [name, r, g, b, weight], [name, "hsl", h, s, l, weight]). Gives the
// palette colour with the array's adjustment as [r, g, b, a]; an unset entry gives [0, 0, 0, 0].
value live_palette_color(const compiled_theme& owner, const theme_computed_property& entry);

// Argument: [expression text, palette entries it names...]; data: the parsed expression. Reads the
// entries (so the theme records them), then evaluates the expression against the theme's colour
// variables; [0, 0, 0, 0] when it cannot be evaluated.
value live_color_expression(const compiled_theme& owner, const theme_computed_property& entry);

// Argument: [modifier text, palette entries it names...]. The modifier parsed against the theme's
// colour variables, in its canonical text; an empty text when it cannot be parsed.
value live_color_modifier(const compiled_theme& owner, const theme_computed_property& entry);
