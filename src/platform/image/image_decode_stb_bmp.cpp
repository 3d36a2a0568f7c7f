// BMP images through stb_image's BMP reader, limited by the first stage's pixel count.
#include "platform/image/image_decode_internal.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace image_decode {

// Recognises BMP data by its first two bytes and decodes it in two passes over the same memory.
// The first pass reads only the header, so that the pixel limit is applied before stb_image
// allocates the image. The second loads the pixels and hands them to take_stb_pixels, which also
// frees them.
bool is_bmp(const unsigned char* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool decode_bmp_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    // stb_image takes the length as an int.
    if (size > INT_MAX)
        return false;
    int width = 0, height = 0, channels = 0;
    const int length = static_cast<int>(size);
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return false;
    // A negative side would turn into a huge unsigned value here and fail the limit.
    if (!within_pixel_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return false;
    // The 4 asks for RGBA output, while channels still reports what the file holds.
    unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    return take_stb_pixels(rgba, width, height, channels, stbi_image_free, out);
}

} // namespace image_decode
