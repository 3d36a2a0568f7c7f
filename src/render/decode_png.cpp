// libpng reading for textures; every libpng error ends in "invalid file".
#include "render/decode_png.h"
#include "platform/log_text.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// Decodes a PNG held in memory into 32-bit pixels with alpha in the top byte and colour
// premultiplied by it. decode_png sets up libpng, read_whole_image runs the whole read while
// libpng pulls bytes through read_memory_stream, and the resulting rows are converted into a new
// buffer. An error during the read jumps back into read_whole_image, which reports it as false.
// The output is reset at the start and filled only after the conversion, so a failed decode leaves
// it in its default state.
struct memory_stream {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t position;
};

void read_memory_stream(png_structp png, png_bytep destination, png_size_t count) {
    auto* stream = static_cast<memory_stream*>(png_get_io_ptr(png));
    // position never passes length, so the subtraction cannot wrap. png_error does not return, so
    // a short stream never reaches the copy.
    if (stream->length - stream->position < count)
        png_error(png, "read error in read_memory_stream");
    std::memcpy(destination, stream->data + stream->position, count);
    stream->position += count;
}

void silent_warning(png_structp, png_const_charp) {}
// libpng requires an error handler that does not return; this one jumps to the setjmp in
// read_whole_image.
void error_to_jump(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// The jump target is here; the frame holds nothing with a destructor.
bool read_whole_image(png_structp png, png_infop info, memory_stream* stream) {
    // Must come before the calls that can fail: setjmp returns 0 at first, and an error resumes
    // here with 1.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, stream, read_memory_stream);
    // Samples of 16 bits shrink to 8 and those under 8 bits spread to a byte each. Alpha is moved
    // ahead of the colour, which is why p[0] is alpha in the conversion below.
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_SWAP_ALPHA,
                 nullptr);
    return true;
}

} // namespace

bool decode_png(const void* data, std::size_t length, decoded_png_image& out) {
    out = decoded_png_image{};
    if (length == 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_to_jump, silent_warning);
    if (!png) {
        log_text("invalid file");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    memory_stream stream{static_cast<const std::uint8_t*>(data), length, 0};
    if (!info || !read_whole_image(png, info, &stream)) {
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
    // Palette and plain grey images are refused here, since the loop below has no conversion for
    // them.
    if (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_GRAY_ALPHA &&
        color_type != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, nullptr);
        log_text("unsupported color type");
        return false;
    }
    // Rows are padded to a multiple of 16 bytes: width 5 needs 20, and (20 + 15) & ~15 gives 32.
    const std::uint32_t stride = (width * 4 + 15) & ~15u;
    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(height) * stride);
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
                // Premultiplies and truncates: grey 200 at alpha 128 gives 100.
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
    // The rows belong to libpng and go away here, so the conversion has to be finished.
    png_destroy_read_struct(&png, &info, nullptr);
    out.width = width;
    out.height = height;
    out.stride = stride;
    out.has_alpha = color_type == PNG_COLOR_TYPE_GRAY_ALPHA || color_type == PNG_COLOR_TYPE_RGB_ALPHA;
    out.pixels = std::move(pixels);
    return true;
}
