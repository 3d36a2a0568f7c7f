// The program's one colour language: hexadecimal, CSS names, rgb(a), hsl(a), hwb, var() and color()
// with its adjusters. Themes, colour schemes and HTML all read colours through parse_css_color.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "ui/html/css/css_value.h"
#include "ui/html/css/css_variable_table.h"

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
