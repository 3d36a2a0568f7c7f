// The text engine's font option word, the words of "font_options" settings that set its bits, and
// its mapping onto the platform's option word.
#pragma once

#include "core/text/substring.h"
#include "platform/fx_font.h"
#include "render/text/invisible_characters.h"

#include <cstdint>

// The factory's option word: the platform word's bits from 0x20 up, but its own low five bits and
// the password and invisible-character bits above them.
using factory_font_options = std::uint32_t;

namespace factory_font_option {
constexpr factory_font_options bold = 0x1;
constexpr factory_font_options no_antialias = 0x2;
constexpr factory_font_options gray_antialias = 0x4;
constexpr factory_font_options subpixel_antialias = 0x8;
constexpr factory_font_options italic = 0x10;
constexpr factory_font_options password = 0x2000000;
// invisible_option bits 0x1 to 0x8, shifted up by this.
constexpr int invisible_shift = 26;
} // namespace factory_font_option

// The factory bit of one option word ("bold", "gray_antialias", "ss03", ... compared without ASCII
// case); 0 for any other word.
factory_font_options parse_font_option(substring word);
// The word's bit in the platform option word; 0 for "bold", "italic" (settings give those by their
// own keys) and unknown words.
theme_font_options font_option_flag(substring word);
// Bits 25 and above (password, invisible characters) are dropped.
theme_font_options factory_to_platform_options(factory_font_options options);
invisible_options factory_invisible_options(factory_font_options options);
