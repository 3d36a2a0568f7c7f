// The named colours of CSS (gray is #808080), looked up without regard to ASCII case.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <span>

struct css_named_color {
    const char* name;
    // 0xRRGGBB; named colours are opaque.
    std::uint32_t rgb;
};

// All 148, sorted by name.
std::span<const css_named_color> css_named_colors();
// Null when the name is not one of them.
const css_named_color* find_named_color(substring name);
