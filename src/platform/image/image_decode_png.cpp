// PNG images of every colour type and depth through libpng.
#include "platform/image/image_decode_internal.h"

#include "platform/image/png_memory_source.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace image_decode {

namespace {

// Everything the error path must release, kept in plain pointers: no object with a destructor may
// live in the frame that longjmp leaves.
struct png_state {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep buffer = nullptr;
    png_bytepp rows = nullptr;
};

// Works at any stage once png exists: free accepts null, and png_destroy_read_struct accepts an
// info pointer that is still null.
void release(png_state& state) {
    std::free(state.rows);
    std::free(state.buffer);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
}

// Reads the image as 8-bit RGBA rows into state.buffer. Answers false on any libpng error or an image
// above the pixel limit.
bool read_rgba(png_state& state, png_memory_source& reader, png_uint_32& width, png_uint_32& height,
               bool& alpha) {
    // Errors raised by the libpng calls below come back here through jump_on_png_error. What was
    // allocated by then is reachable through the caller's state, which the caller releases.
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_read_fn(state.png, &reader, read_png_from_memory);
    png_read_info(state.png, state.info);
    width = png_get_image_width(state.png, state.info);
    height = png_get_image_height(state.png, state.info);
    if (!within_pixel_limit(width, height))
        return false;
    const int color_type = png_get_color_type(state.png, state.info);
    // Asked before png_read_update_info, which rewrites the colour type to match the transformed
    // output; after it an opaque image would report alpha too.
    alpha = (color_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(state.png, state.info, PNG_INFO_tRNS);
    // Palettes become RGB, low-bit grey becomes 8-bit, and a tRNS chunk becomes a real alpha
    // channel. The calls after it bring the remaining variants to 8-bit RGBA; the 0xFF filler goes
    // only to images without alpha.
    png_set_expand(state.png);
    png_set_strip_16(state.png);
    png_set_gray_to_rgb(state.png);
    png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    // libpng writes this many bytes into each row, while the row pointers below stand width * 4
    // apart. Any other value would make rows overlap or overrun the buffer.
    if (png_get_rowbytes(state.png, state.info) != static_cast<png_size_t>(width) * 4)
        return false;
    state.buffer = static_cast<png_bytep>(std::malloc(static_cast<std::size_t>(width) * height * 4));
    state.rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
    if (!state.buffer || !state.rows)
        return false;
    // The rows point into one contiguous block, so the caller can walk the pixels with a single
    // index. Interlaced images need all rows at once, since later passes return to earlier rows.
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.buffer + static_cast<std::size_t>(y) * width * 4;
    png_read_image(state.png, state.rows);
    // Reads on to the end chunk, so an error raised after the pixel data still rejects the image.
    png_read_end(state.png, nullptr);
    return true;
}

} // namespace

bool is_png(const unsigned char* data, std::size_t size) {
    // The size test comes first because png_sig_cmp reads eight bytes.
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool decode_png_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    png_state state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_png_error, ignore_png_warning);
    if (!state.png)
        return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        release(state);
        return false;
    }
    // Lives in this frame because libpng keeps only its address and reads through it for the whole
    // of read_rgba.
    png_memory_source reader{data, size, 0};
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    if (!read_rgba(state, reader, width, height, alpha)) {
        release(state);
        return false;
    }
    out.pixels->resize(static_cast<std::size_t>(width) * height);
    const png_bytep p = state.buffer;
    // For example, red 200 at alpha 128 is stored as 100.
    for (std::size_t i = 0; i < out.pixels->size(); ++i)
        (*out.pixels)[i] = premultiply(p[i * 4], p[i * 4 + 1], p[i * 4 + 2], p[i * 4 + 3]);
    release(state);
    out.width = static_cast<std::int32_t>(width);
    out.height = static_cast<std::int32_t>(height);
    out.has_alpha = alpha;
    return true;
}

} // namespace image_decode
