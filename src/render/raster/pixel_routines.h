// Plain pixel-rectangle routines on 32-bit 0xAARRGGBB buffers, and the glow applied to glyph bitmaps.
#pragma once

#include "platform/pixel_access.h"

#include <cstdint>

// x / 255 rounded to nearest, for x up to 255 * 255.
inline std::uint32_t div255(std::uint32_t x) {
    return (x * 257 + 257) >> 16;
}

// Premultiplied s over d, every channel including alpha.
inline std::uint32_t over_pixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    const auto channel = [ia](std::uint32_t sc, std::uint32_t dc) { return (sc + div255(dc * ia)) & 0xFF; };
    return channel(s & 0xFF, d & 0xFF) | channel((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8 |
           channel((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16 | channel(s >> 24, d >> 24) << 24;
}

// Each channel of a premultiplied pixel scaled by a / 255.
inline std::uint32_t scale_pixel(std::uint32_t p, std::uint32_t a) {
    return div255((p >> 24) * a) << 24 | div255(((p >> 16) & 0xFF) * a) << 16 |
           div255(((p >> 8) & 0xFF) * a) << 8 | div255((p & 0xFF) * a);
}

void copy_pixels(std::uint32_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                 const std::uint32_t* src, std::int32_t src_stride, std::int32_t src_x, std::int32_t src_y,
                 std::int32_t width, std::int32_t height);
// Premultiplied source over destination, every channel including alpha.
void blend_pixels_over(std::uint32_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                       const std::uint32_t* src, std::int32_t src_stride, std::int32_t src_x,
                       std::int32_t src_y, std::int32_t width, std::int32_t height);
void fill_pixels(std::uint32_t* dst, std::int32_t stride, std::int32_t x, std::int32_t y, argb32 pixel,
                 std::int32_t width, std::int32_t height);

// Pixels written by fill_pixels since the process started; lets tests see which path a fill took.
std::uint64_t fill_pixels_written();

// Blurs the ink of a glyph bitmap into a soft glow of about `radius` pixels.
void apply_glyph_glow(const pixel_access& buffer, float radius, bool color_glyph);
