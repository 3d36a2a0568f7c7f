// Two stages: the common web formats up to a pixel limit, then PSD, PGM/PPM and TGA.
#include "platform/image/image_decode.h"
#include "platform/image/image_decode_internal.h"

#include <strings.h>

namespace {

using namespace image_decode;

// Turns image bytes into pixels by looking at their content, and separately judges a path by its
// extension alone. The first stage picks a decoder by signature, and the first match decides its
// result. px_decode_image tries the second stage both when nothing matched and when the chosen
// decoder failed. Decoders write straight into the caller's vector, so it may have changed even
// when the call returns false.
bool decode_first_stage(const unsigned char* data, std::size_t size, decoded_image& out) {
    if (is_png(data, size))
        return decode_png_image(data, size, out);
    if (is_jpeg(data, size))
        return decode_jpeg_image(data, size, out);
    if (is_gif(data, size))
        return decode_gif_image(data, size, out);
    if (is_bmp(data, size))
        return decode_bmp_image(data, size, out);
    if (is_ico(data, size))
        return decode_ico_image(data, size, out);
    if (is_wbmp(data, size))
        return decode_wbmp_image(data, size, out);
    return false;
}

} // namespace

bool px_decode_image(const void* data, std::size_t size, std::vector<std::uint32_t>& pixels,
                     std::int32_t& width, std::int32_t& height, bool* has_alpha) {
    if (!data || size == 0)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    decoded_image image;
    image.pixels = &pixels;
    if (!decode_first_stage(bytes, size, image)) {
        // Clears whatever the failed attempt left in the fields. That also resets the pixels
        // pointer, so it is set again.
        image = decoded_image{};
        image.pixels = &pixels;
        if (!decode_second_stage_image(bytes, size, image))
            return false;
    }
    width = image.width;
    height = image.height;
    if (has_alpha)
        *has_alpha = image.has_alpha;
    return true;
}

bool is_image_file_name(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const char* known : {"jpeg", "jpg", "gif", "png", "ico", "bmp", "tga", "psd", "ppm", "pgm"}) {
        // Lengths are compared first because a string_view has no terminator to stop strncasecmp,
        // and so that "pn" does not match "png".
        if (extension.size() == std::char_traits<char>::length(known) &&
            strncasecmp(extension.data(), known, extension.size()) == 0)
            return true;
    }
    return false;
}
