// JPEG images through libjpeg-turbo, decoded straight to BGRA.
#include "platform/image/image_decode_internal.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace image_decode {

namespace {

// Decodes a JPEG held in memory into opaque 0xAARRGGBB pixels. decode_jpeg_image owns the
// decompressor and the pixel buffer, while read_bgra makes the libjpeg calls that read the image
// and fills that buffer. A fatal libjpeg error during the read jumps back into read_bgra and
// leaves it as a plain false, so cleanup stays in one place. The result is written to `out` only
// after the read succeeded.
struct error_manager {
    // Must stay the first member: error_exit casts libjpeg's pointer to this base back to the
    // whole error_manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it jumps to the setjmp in read_bgra,
// which then answers false.
void error_exit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<error_manager*>(info->err)->jump, 1);
}
void ignore_message(j_common_ptr) {}

// The jump target lives here, so everything the error path needs is owned by the caller.
bool read_bgra(jpeg_decompress_struct& info, error_manager& errors, const unsigned char* data,
               std::size_t size, unsigned char*& buffer, unsigned& width, unsigned& height) {
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Checked on the header alone, before decompression starts and the buffer is allocated, so an
    // oversized image costs neither.
    if (!within_pixel_limit(info.image_width, info.image_height))
        return false;
    // libjpeg converts YCCK to CMYK but not to RGB, so both are requested as CMYK and turned into
    // BGR below. Either output has four bytes per pixel, which the buffer size relies on.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));
    if (!buffer)
        return false;
    // jpeg_read_scanlines advances output_scanline itself, so the row address is taken anew from
    // it each time.
    while (info.output_scanline < height) {
        JSAMPROW row = buffer + static_cast<std::size_t>(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (cmyk) {
        // Adobe writes CMYK inverted: the stored values are 255 - ink.
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            unsigned char* p = buffer + i * 4;
            const unsigned k = p[3];
            // With inverted values the colour is a plain product: stored C 200 and K 128 give r =
            // 200 * 128 / 255 = 100. All three are computed before the same four bytes are
            // overwritten in BGRA order.
            const unsigned r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
            p[0] = static_cast<unsigned char>(b), p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(r), p[3] = 255;
        }
    }
    return true;
}

} // namespace

bool is_jpeg(const unsigned char* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool decode_jpeg_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    jpeg_decompress_struct info{};
    error_manager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = error_exit;
    errors.base.output_message = ignore_message;
    unsigned char* buffer = nullptr;
    unsigned width = 0, height = 0;
    jpeg_create_decompress(&info);
    if (!read_bgra(info, errors, data, size, buffer, width, height)) {
        jpeg_destroy_decompress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_destroy_decompress(&info);
    out.pixels->resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < out.pixels->size(); ++i) {
        // The bytes lie as B, G, R; alpha is forced to 255, so no premultiplying is needed.
        const unsigned char* p = buffer + i * 4;
        (*out.pixels)[i] = 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 |
                           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    std::free(buffer);
    out.width = static_cast<std::int32_t>(width);
    out.height = static_cast<std::int32_t>(height);
    out.has_alpha = false;
    return true;
}

} // namespace image_decode
