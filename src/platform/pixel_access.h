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
