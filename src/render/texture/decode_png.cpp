// libpng reading for textures; every libpng error ends in "invalid file".
#include "render/texture/decode_png.h"
#include "platform/log_text.h"

#include "platform/image/png_memory_source.h"

#include <csetjmp>
#include <cstring>

namespace {

// The jump target is here; the frame holds nothing with a destructor.
bool read_whole_image(png_structp png, png_infop info, png_memory_source* stream) {
    // A libpng error while reading jumps back to this point, where setjmp then returns non-zero,
    // so a failure in the calls below comes out as false. The caller still has to destroy both
    // structs.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, stream, read_png_from_memory);
    // STRIP_16 cuts 16-bit samples to 8 bits, PACKING spreads 1, 2 and 4-bit samples to a byte
    // each, and SWAP_ALPHA puts alpha before the colour. The loops in decode_png depend on all
    // three: they step by whole bytes and read p[0] as alpha.
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_SWAP_ALPHA,
                 nullptr);
    return true;
}

} // namespace

bool decode_png(const void* data, std::size_t length, decoded_png_image& out) {
    out = decoded_png_image{};
    if (length == 0)
        return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_png_error, ignore_png_warning);
    if (!png) {
        log_text("invalid file");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    png_memory_source stream{static_cast<const unsigned char*>(data), length, 0};
    if (!info || !read_whole_image(png, info, &stream)) {
        // info is null here when its creation failed, so its address is passed only if there is
        // something to free.
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        log_text("invalid file");
        return false;
    }
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    const int color_type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info) * png_get_channels(png, info);
    if (depth % 8 != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        log_text("unsupported pixel depth");
        return false;
    }
    if (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_GRAY_ALPHA &&
        color_type != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, nullptr);
        log_text("unsupported color type");
        return false;
    }
    // Adding 15 and clearing the low four bits rounds up: a width of 5 gives 20 bytes, then 35,
    // then 32.
    const std::uint32_t stride = (width * 4 + 15) & ~15u;
    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(height) * stride);
    // The rows belong to the png structs, so those are destroyed only after the loop has copied
    // every pixel.
    png_bytepp rows = png_get_rows(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
        const png_bytep src = rows[y];
        auto* dst = reinterpret_cast<std::uint32_t*>(pixels.get() + static_cast<std::size_t>(y) * stride);
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            if (color_type == PNG_COLOR_TYPE_RGB) {
                const png_bytep p = src + x * 3;
                word = 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 |
                       static_cast<std::uint32_t>(p[1]) << 8 | p[2];
            } else if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                const png_bytep p = src + x * 2;
                // Premultiplies and truncates: alpha 128 and grey 200 give 100.39, stored as 100
                // in all three colour channels.
                const auto y_value = static_cast<std::uint32_t>(p[0] / 255.0 * p[1]);
                word = static_cast<std::uint32_t>(p[0]) << 24 | y_value << 16 | y_value << 8 | y_value;
            } else {
                const png_bytep p = src + x * 4;
                const double a = p[0] / 255.0;
                const auto r = static_cast<std::uint32_t>(p[1] * a);
                const auto g = static_cast<std::uint32_t>(p[2] * a);
                const auto b = static_cast<std::uint32_t>(p[3] * a);
                word = static_cast<std::uint32_t>(p[0]) << 24 | r << 16 | g << 8 | b;
            }
            dst[x] = word;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // out is filled only now, past the last failure return, so a refused image leaves it cleared.
    out.width = width;
    out.height = height;
    out.stride = stride;
    out.has_alpha = color_type == PNG_COLOR_TYPE_GRAY_ALPHA || color_type == PNG_COLOR_TYPE_RGB_ALPHA;
    out.pixels = std::move(pixels);
    return true;
}
