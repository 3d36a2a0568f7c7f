// A view of a 32-bit pixel buffer: the target of glyph rasterisation and of direct pixel writes.
#pragma once

#include <cstdint>

// Pixels are 0xAARRGGBB words (blue in the low byte, premultiplied), rows `stride` pixels apart.
struct pixel_access {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
};

// An rgba8 colour (bytes R, G, B, A) as a premultiplied 0xAARRGGBB pixel.
inline std::uint32_t premultiplied_pixel(std::uint32_t rgba) {
    const std::uint32_t a = rgba >> 24;
    const auto times_alpha = [a](std::uint32_t c) { return (c * a * 257 + 257) >> 16; };
    return (a << 24) | (times_alpha(rgba & 0xFF) << 16) | (times_alpha((rgba >> 8) & 0xFF) << 8) |
           times_alpha((rgba >> 16) & 0xFF);
}
