// The rectangle style of a plain fill, for the tests that paint solid rectangles.
#pragma once

#include "render/px_render_context.h"

namespace test_support {

// Fills with one colour; no border, radius or gradient.
inline rect_style solid(rgba8 color) {
    rect_style style;
    style.color = color;
    return style;
}

} // namespace test_support
