// Colours written as 0xRRGGBB in the text view tests.
#pragma once

#include "core/base/color.h"

#include <cstdint>

namespace test_support {

// An opaque colour from 0xRRGGBB.
inline color rgb(uint32_t v) {
    return color::from_rgba8({((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16) | 0xFF000000u});
}

} // namespace test_support
