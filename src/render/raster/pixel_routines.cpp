// Pixel copy, blend and fill over 32-bit buffers, done several pixels per step where rows allow.
#include "render/raster/pixel_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies, blends and fills rectangles in buffers whose strides count pixels, and adds a blurred
// glow to a freshly rasterised glyph. The three rectangle routines check only for empty sizes, so
// callers must clip to the buffers first. Blending goes through blend_pixel wherever a group of
// four has no shortcut. fill_pixels adds to one running total for the whole program, while the
// glow keeps its last kernel per thread.
std::uint64_t filled_pixels = 0;

// Tests the whole pixel for zero, not just its alpha: a premultiplied source with alpha 0 but some
// colour still adds light and must reach over_pixel.
inline std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d) {
    if ((s >> 24) == 255)
        return s;
    if (s == 0)
        return d;
    return over_pixel(s, d);
}

} // namespace

void copy_pixels(std::uint32_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                 const std::uint32_t* src, std::int32_t src_stride, std::int32_t src_x, std::int32_t src_y,
                 std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1)
        return;
    // Rows are copied from top to bottom, so if both rectangles overlap in one buffer, the
    // destination must not lie below the source.
    for (std::int32_t row = 0; row < height; ++row) {
        // Widening before the multiplication keeps row times stride from overflowing 32 bits in
        // large buffers.
        std::uint32_t* d = dst + std::ptrdiff_t(dst_y + row) * dst_stride + dst_x;
        const std::uint32_t* s = src + std::ptrdiff_t(src_y + row) * src_stride + src_x;
        // memmove copies wide and stays right when the rows overlap.
        std::memmove(d, s, std::size_t(width) * 4);
    }
}

void blend_pixels_over(std::uint32_t* dst, std::int32_t dst_stride, std::int32_t dst_x, std::int32_t dst_y,
                       const std::uint32_t* src, std::int32_t src_stride, std::int32_t src_x,
                       std::int32_t src_y, std::int32_t width, std::int32_t height) {
    if (width < 1)
        return;
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint32_t* d = dst + std::ptrdiff_t(dst_y + row) * dst_stride + dst_x;
        const std::uint32_t* s = src + std::ptrdiff_t(src_y + row) * src_stride + src_x;
        std::int32_t i = 0;
        // Runs of four opaque or empty source pixels are common in glyph overlays: take them whole.
        for (; i + 4 <= width; i += 4) {
            // The top byte of the AND is 255 only if all four pixels are opaque, and the OR is 0
            // only if all four are empty. Alphas of 255, 255, 255 and 128 give 128, so that group
            // is blended one by one.
            std::uint32_t all_opaque = s[i] & s[i + 1] & s[i + 2] & s[i + 3];
            std::uint32_t any = s[i] | s[i + 1] | s[i + 2] | s[i + 3];
            if ((all_opaque >> 24) == 255) {
                std::memcpy(d + i, s + i, 16);
            } else if (any != 0) {
                for (int k = 0; k < 4; ++k)
                    d[i + k] = blend_pixel(s[i + k], d[i + k]);
            }
        }
        // Handles the last one to three pixels of a width that is not a multiple of four.
        for (; i < width; ++i)
            d[i] = blend_pixel(s[i], d[i]);
    }
}

void fill_pixels(std::uint32_t* dst, std::int32_t stride, std::int32_t x, std::int32_t y, argb32 pixel,
                 std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1)
        return;
    const std::uint32_t value = pixel.value;
    // Both halves hold the same pixel, so byte order does not matter.
    const std::uint64_t pair = (std::uint64_t(value) << 32) | value;
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint32_t* d = dst + std::ptrdiff_t(y + row) * stride + x;
        std::int32_t n = width;
        // Align to 16 bytes, then write two 64-bit words per step.
        while (n > 0 && (reinterpret_cast<std::uintptr_t>(d) & 15) != 0) {
            *d++ = value;
            --n;
        }
        // For a row of 10 pixels starting 4 bytes past a 16-byte boundary, three single pixels
        // reach the boundary, one step writes four and the loop below writes the last three.
        for (; n >= 4; n -= 4, d += 4) {
            std::memcpy(d, &pair, 8);
            std::memcpy(d + 2, &pair, 8);
        }
        while (n-- > 0)
            *d++ = value;
    }
    // Both factors are widened first, so a large area cannot overflow.
    filled_pixels += std::uint64_t(width) * std::uint64_t(height);
}

std::uint64_t fill_pixels_written() {
    return filled_pixels;
}

// Blurs the glyph with a Gaussian, horizontally and then vertically, and adds the result to the
// original in place. It has to run before the glyph is cropped, as it needs blank space around the
// ink.
void apply_glyph_glow(const pixel_access& buffer, float radius, bool color_glyph) {
    int n = int(radius);
    // The kernel must be odd to have a centre: a radius of 12.7 gives 12, then 13, with half 6 and
    // quarter 3.
    if (n % 2 == 0)
        n += 1;
    const int half = n / 2;
    const int quarter = n / 4;
    // Kernel size 3 has no defined spread; a glow that small is left out.
    if (n <= 1 || quarter == 0 || buffer.width < 1 || buffer.height < 1)
        return;
    // The corner pixel is taken as the background, so no ink may touch it; the margin added by
    // raster_glyph_cache::glyph provides for that.
    const std::uint32_t background = buffer.pixels[0];
    int x0 = buffer.width, y0 = buffer.height, x1 = -1, y1 = -1;
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x)
            if (buffer.pixels[std::ptrdiff_t(y) * buffer.stride + x] != background) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return;
    // The blur carries ink at most half pixels outwards, so only this enlarged box is worked on.
    x0 = std::max(0, x0 - half), y0 = std::max(0, y0 - half);
    x1 = std::min(buffer.width - 1, x1 + half), y1 = std::min(buffer.height - 1, y1 + half);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;

    thread_local std::vector<float> kernel;
    thread_local int kernel_size = 0;
    // The size alone determines the weights, so a kernel is rebuilt only when n changes.
    if (kernel_size != n) {
        kernel.assign(std::size_t(n), 0.0f);
        float sum = 0;
        for (int i = 0; i < n; ++i) {
            // The spread is a quarter of the size, so for n = 13 the outermost samples lie two
            // deviations from the centre.
            const float t = float(i - half) / float(quarter);
            kernel[std::size_t(i)] = std::exp(-0.5f * t * t);
            sum += kernel[std::size_t(i)];
        }
        for (float& k : kernel)
            k /= sum;
        kernel_size = n;
    }

    auto unpack = [](std::uint32_t p, float* out) {
        out[0] = float((p >> 16) & 0xFF) / 255.0f;
        out[1] = float((p >> 8) & 0xFF) / 255.0f;
        out[2] = float(p & 0xFF) / 255.0f;
        out[3] = float(p >> 24) / 255.0f;
    };
    std::vector<float> original(std::size_t(w) * h * 4), blurred(original.size()), pass(original.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* v = &original[(std::size_t(y) * w + x) * 4];
            unpack(buffer.pixels[std::ptrdiff_t(y0 + y) * buffer.stride + x0 + x], v);
            // Glyphs that are not coloured may differ per channel; averaging first keeps coloured
            // fringes out of the glow.
            if (!color_glyph) {
                const float mean = (v[0] + v[1] + v[2]) / 3.0f;
                v[0] = v[1] = v[2] = mean;
            }
        }
    auto blur = [&](const std::vector<float>& in, std::vector<float>& out, bool horizontal) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float acc[4] = {0, 0, 0, 0};
                float weight = 0;
                for (int i = 0; i < n; ++i) {
                    const int sx = horizontal ? x + i - half : x;
                    const int sy = horizontal ? y : y + i - half;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const float k = kernel[std::size_t(i)];
                    const float* v = &in[(std::size_t(sy) * w + sx) * 4];
                    for (int c = 0; c < 4; ++c)
                        acc[c] += k * v[c];
                    // Samples outside the box are left out, and dividing by the weight actually
                    // used keeps the borders from fading.
                    weight += k;
                }
                float* o = &out[(std::size_t(y) * w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    o[c] = weight > 0 ? acc[c] / weight : 0;
            }
    };
    // Two passes cost 2 * n samples per pixel instead of n * n. They need separate buffers,
    // because each pixel reads neighbours that must not be changed yet.
    blur(original, pass, true);
    blur(pass, blurred, false);
    float bg[4];
    unpack(background, bg);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (std::size_t(y) * w + x) * 4;
            std::uint32_t c[4];
            for (int k = 0; k < 4; ++k) {
                // Removing the background once keeps it from counting twice, so plain areas stay
                // as they were. On white, a blank pixel with a blurred value of 0.4 becomes 1 - 1
                // + 0.4 = 0.4; on black it is 0 - 0 + 0.4.
                const float v = std::clamp(original[i + k] - bg[k] + blurred[i + k], 0.0f, 1.0f);
                c[k] = std::uint32_t(v * 255.0f + 0.5f);
            }
            buffer.pixels[std::ptrdiff_t(y0 + y) * buffer.stride + x0 + x] =
                c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
        }
}
