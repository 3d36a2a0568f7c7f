// Plain pixel-rectangle routines on 32-bit 0xAARRGGBB buffers, and the glow applied to glyph bitmaps.
#pragma once

#include "platform/pixel_access.h"

#include <cstdint>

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
