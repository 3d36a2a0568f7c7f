// A packed rgba8 from its four channels, for tests that spell colours out.
#pragma once

#include "core/base/color.h"

namespace test_support {

inline rgba8 pack(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return {r | g << 8 | b << 16 | a << 24};
}

} // namespace test_support
