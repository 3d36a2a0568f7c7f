// Decoding image files (PNG, JPEG, GIF, BMP, ICO, WBMP, PSD, TGA, PGM/PPM) into premultiplied pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// On success `pixels` holds width × height words 0xAARRGGBB (colour premultiplied by alpha), rows top
// to bottom without gaps; `has_alpha` (may be null) tells whether the image can be transparent. On
// false the outputs are not to be used. Damaged input and images above 33,554,432 pixels (or a side
// above 16384 for PSD, TGA and PGM/PPM) are refused.
bool px_decode_image(const void* data, std::size_t size, std::vector<std::uint32_t>& pixels,
                     std::int32_t& width, std::int32_t& height, bool* has_alpha);

// Whether a path names an image by its extension (jpeg, jpg, gif, png, ico, bmp, tga, psd, ppm, pgm;
// any letter case). A name that starts with its only dot has no extension.
bool is_image_file_name(std::string_view path);
