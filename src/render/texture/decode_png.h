// PNG decoding for textures: RGB, grey-alpha and RGBA images into premultiplied BGRA rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// (libpng itself declares a type named png_image.)
struct decoded_png_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes per row: width × 4 rounded up to a multiple of 16.
    std::uint32_t stride = 0;
    bool has_alpha = false;
    // height × stride bytes of 0xAARRGGBB words (little-endian B, G, R, A).
    std::unique_ptr<std::uint8_t[]> pixels;
};

// Clears `out` first; on failure it stays cleared and the reason is logged ("invalid file",
// "unsupported pixel depth", "unsupported color type"). Palette and plain grey images are refused.
// Safe on any thread.
bool decode_png(const void* data, std::size_t length, decoded_png_image& out);
