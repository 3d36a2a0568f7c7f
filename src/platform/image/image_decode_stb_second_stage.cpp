// PSD, raw PGM/PPM and TGA through stb_image, with sides limited to 16384 pixels.
#include "platform/image/image_decode_internal.h"

#include <climits>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PSD
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace image_decode {

static_assert(max_dimension == STBI_MAX_DIMENSIONS);

namespace {

// Reads the next header number of a PGM/PPM, skipping blanks and comments. False when none is there.
bool read_pnm_number(const unsigned char* data, std::size_t size, std::size_t& position,
                     unsigned long& value) {
    while (position < size) {
        const unsigned char c = data[position];
        if (c == '#') {
            while (position < size && data[position] != '\n' && data[position] != '\r')
                ++position;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++position;
        } else {
            break;
        }
    }
    if (position >= size || data[position] < '0' || data[position] > '9')
        return false;
    value = 0;
    while (position < size && data[position] >= '0' && data[position] <= '9') {
        value = value * 10 + (data[position++] - '0');
        if (value > 0xFFFFFF)
            return false;
    }
    return true;
}

// Raw PGM/PPM are read with samples of one byte only (maximum value up to 255); stb_image's reading of
// wider samples is not used.
bool acceptable_pnm_header(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6'))
        return true;
    std::size_t position = 2;
    unsigned long width = 0, height = 0, maximum = 0;
    return read_pnm_number(data, size, position, width) && read_pnm_number(data, size, position, height) &&
           read_pnm_number(data, size, position, maximum) && maximum > 0 && maximum <= 255;
}

} // namespace

bool decode_second_stage_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    if (size == 0 || size > INT_MAX)
        return false;
    if (!acceptable_pnm_header(data, size))
        return false;
    int width = 0, height = 0, channels = 0;
    // stb_image tries PSD ("8BPS"), then PGM/PPM ("P5", "P6"), then TGA, in that order.
    unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    return take_stb_pixels(rgba, width, height, channels, stbi_image_free, out);
}

} // namespace image_decode
