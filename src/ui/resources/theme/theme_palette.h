// The eleven palette colours a theme takes from the colour scheme, numbered 1 to 11, and their
// names ("accent") and variable names ("--accent").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/color.h"
#include "core/text/substring.h"

inline constexpr std::int32_t palette_entry_count = 11;

// Entry n sits at [n - 1]. A colour of 0 means the entry is not set.
using theme_palette = std::array<rgba8, palette_entry_count>;

// "foreground", "background", "accent", "redish", "orangish", "yellowish", "greenish", "cyanish",
// "bluish", "purplish", "pinkish" for 1 to 11; null for any other number.
const char* palette_entry_name(std::int32_t entry);
// 1 to 11 for a palette name (exact case), else 0.
std::int32_t palette_entry_of_name(substring name);
// 1 to 11 for "--" + a palette name, else 0.
std::int32_t palette_entry_of_variable(substring variable_name);
// "#rrggbb", with "aa" appended unless the colour is opaque: how palette entries and colour arrays
// become colour variables.
std::string palette_color_text(rgba8 color);
