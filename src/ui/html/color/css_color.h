// The program's one colour language: hexadecimal, CSS names, rgb(a), hsl(a), hwb, var() and color()
// with its adjusters. Themes, colour schemes and HTML all read colours through parse_css_color.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "ui/html/css/css_value.h"
#include "ui/html/css/css_variable_table.h"

#include <cstdint>

enum class color_blend_space : std::uint8_t {
    rgb = 0,
    hsl = 1,
    hwb = 2,
};

// t × c + (1 − t) × other: per channel in rgb, or in the hue space with the hue the short way round.
// Alpha takes part in the mix.
color blend_colors(color c, color other, float t, color_blend_space space);

// References and nested colours deeper than this fail the colour, so that a cycle of custom
// properties ends instead of overflowing the stack.
constexpr int max_color_depth = 32;

// Colours without a variable table fail at every var(). On failure out is unspecified.
bool parse_css_color(const css_value& value, const css_variable_table* variables, color& out);
// A keyword: hexadecimal, exactly "transparent", or a colour name (spaces and tabs dropped when it has
// a space; ASCII case ignored).
bool parse_color_text(substring text, color& out);
// "#" and 3, 4, 6 or 8 hexadecimal digits (red, green, blue, then alpha); anything else fails.
bool parse_hex_color(substring text, argb_color& out);
