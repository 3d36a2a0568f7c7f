// Turning an stb_image decoder's RGBA bytes into a decoded image.
#include "platform/image/image_decode_internal.h"

namespace image_decode {

// Converts the RGBA bytes to premultiplied pixels and takes over the buffer: it is released on the
// empty-image path as well as after copying, so callers must not free it.
bool take_stb_pixels(unsigned char* rgba, int width, int height, int channels, void (*free_pixels)(void*),
                     decoded_image& out) {
    if (!rgba)
        return false;
    if (width <= 0 || height <= 0) {
        free_pixels(rgba);
        return false;
    }
    out.pixels->resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < out.pixels->size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        (*out.pixels)[i] = premultiply(p[0], p[1], p[2], p[3]);
    }
    free_pixels(rgba);
    out.width = width;
    out.height = height;
    // The buffer has four channels regardless; this count describes the source file.
    out.has_alpha = channels == 4;
    return true;
}

} // namespace image_decode
