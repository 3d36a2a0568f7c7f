// The eleven-colour palette that windows hand to their HTML as CSS custom properties, and small colour
// services around it.
#pragma once

#include "core/base/color.h"

#include <string>

struct color_palette {
    rgba8 foreground;
    rgba8 background;
    rgba8 accent;
    rgba8 redish;
    rgba8 orangish;
    rgba8 yellowish;
    rgba8 greenish;
    rgba8 cyanish;
    rgba8 bluish;
    rgba8 purplish;
    rgba8 pinkish;

    bool equals(const color_palette& other) const;
    bool differs(const color_palette& other) const { return !equals(other); }
};

// Appends "html { --background: #...; ... } " with every colour of the palette.
void write_root_css_variables(const color_palette& palette, std::string& out);
// "dark" when the HSL lightness is below 0.5, else "light".
const char* dark_or_light(rgba8 c);
// Strict order by red, then green, blue and alpha.
bool color_less(rgba8 a, rgba8 b);
