// The names theme files give the attribute bits of controls ("hover", "!selected" ...).
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <span>

struct theme_attribute_name {
    const char* name;
    std::uint64_t bit;
};

// The 47 named bits in bit order; bits 47 to 63 have no name.
std::span<const theme_attribute_name> theme_attribute_names();
// The bit of a name (case-sensitive); 0 when the table lacks it.
std::uint64_t find_theme_attribute(substring name);
