// The X11 colour names in their one-word lower-case form, with the SGI additions.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>

struct x11_named_color {
    const char* name;
    // 0xRRGGBB.
    std::uint32_t rgb;
};

// Sorted by name.
extern const x11_named_color x11_named_colors[];
extern const std::size_t x11_named_color_count;

// The entry whose name equals the text without regard to ASCII case; null when there is none.
const x11_named_color* find_x11_color(substring name);
