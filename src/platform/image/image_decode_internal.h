// The individual decoders behind px_decode_image. Each fills a decoded_image or answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image_decode {

// Pixel limit of the first stage: 128 MiB of pixels.
constexpr std::uint64_t max_pixels = 0x2000000;
// Largest side of the second stage's formats.
constexpr int max_dimension = 16384;

struct decoded_image {
    std::vector<std::uint32_t>* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool has_alpha = false;
};

// Whether a width × height image is small enough for the first stage.
inline bool within_pixel_limit(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= max_pixels && height <= max_pixels &&
           width * height <= max_pixels;
}

// 0xAARRGGBB with the colour channels multiplied by alpha, rounded as c·a/255 to nearest.
inline std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    if (a != 255) {
        auto mul = [a](std::uint32_t c) {
            const std::uint32_t prod = c * a + 128;
            return (prod + (prod >> 8)) >> 8;
        };
        r = mul(r), g = mul(g), b = mul(b);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Takes the RGBA bytes an stb_image decoder returned (null when it failed): premultiplied into
// `out`, then freed with `free_pixels` (each stb build has its own). stb answers some headers without
// a size (a PGM whose width is not a number) with an empty image; that is no image.
bool take_stb_pixels(unsigned char* rgba, int width, int height, int channels, void (*free_pixels)(void*),
                     decoded_image& out);

bool is_png(const unsigned char* data, std::size_t size);
bool decode_png_image(const unsigned char* data, std::size_t size, decoded_image& out);
bool is_jpeg(const unsigned char* data, std::size_t size);
bool decode_jpeg_image(const unsigned char* data, std::size_t size, decoded_image& out);
bool is_gif(const unsigned char* data, std::size_t size);
bool decode_gif_image(const unsigned char* data, std::size_t size, decoded_image& out);
bool is_bmp(const unsigned char* data, std::size_t size);
bool decode_bmp_image(const unsigned char* data, std::size_t size, decoded_image& out);
bool is_ico(const unsigned char* data, std::size_t size);
bool decode_ico_image(const unsigned char* data, std::size_t size, decoded_image& out);
bool is_wbmp(const unsigned char* data, std::size_t size);
bool decode_wbmp_image(const unsigned char* data, std::size_t size, decoded_image& out);
// PSD ("8BPS"), raw PGM/PPM ("P5", "P6"), else TGA.
bool decode_second_stage_image(const unsigned char* data, std::size_t size, decoded_image& out);

} // namespace image_decode
