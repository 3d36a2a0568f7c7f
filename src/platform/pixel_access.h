// A view of a 32-bit pixel buffer: the target of glyph rasterisation and of direct pixel writes.
#pragma once

#include "core/base/color.h"

#include <cstdint>

// One pixel as a 32-bit word 0xAARRGGBB: blue in the low byte, alpha in the high one, the layout of
// cairo's ARGB32 and of the window buffers. Pixels in buffers are premultiplied by their alpha. A type
// of its own so that a pixel is never taken for an rgba8 colour, whose bytes run the other way.
struct argb32 {
    std::uint32_t value = 0;

    constexpr std::uint32_t alpha() const { return value >> 24; }
    constexpr std::uint32_t red() const { return (value >> 16) & 0xFF; }
    constexpr std::uint32_t green() const { return (value >> 8) & 0xFF; }
    constexpr std::uint32_t blue() const { return value & 0xFF; }

    friend constexpr bool operator==(argb32, argb32) = default;
};

// Pixels are argb32 words (premultiplied), rows `stride` pixels apart. The buffer stays plain words:
// it is memory that cairo, X and the font rasteriser write as such.
struct pixel_access {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
};

// An rgba8 colour as a premultiplied pixel: the one conversion from colours to the pixels of buffers.
inline argb32 premultiplied_pixel(rgba8 color) {
    const std::uint32_t a = color.alpha();
    const auto times_alpha = [a](std::uint32_t c) { return (c * a * 257 + 257) >> 16; };
    return {(a << 24) | (times_alpha(color.red()) << 16) | (times_alpha(color.green()) << 8) |
            times_alpha(color.blue())};
}
