// Parsed CSS values as short texts, so that test tables can state whole value lists at once.
#pragma once

#include "core/base/color.h"
#include "ui/html/css/css_value.h"

#include <string>

// Numbers "n:1.5", lengths "l:2px" (units px, em, rem, pt, %), keywords "k:text", inherit "inherit",
// functions "name(arg;arg)" with blank-separated components inside each argument; list items are
// separated by blanks.
std::string describe_values(const css_value_list& values);
// "rrggbbaa" of the colour's 8-bit form.
std::string color_bytes(color c);
