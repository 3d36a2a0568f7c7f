// Wireless bitmaps (type 0): one bit per pixel, white for set bits, black otherwise.
#include "platform/image/image_decode_internal.h"

namespace image_decode {

namespace {

// A multi-byte integer: seven bits per byte, high bit set on every byte but the last.
bool read_multibyte(const unsigned char* data, std::size_t size, std::size_t& position,
                    std::uint64_t& value) {
    value = 0;
    // Five bytes carry at most 35 bits, so value cannot overflow; a longer number is refused. For
    // example, 0x81 0x48 gives 1 << 7 | 72 = 200.
    for (int i = 0; i < 5; ++i) {
        if (position >= size)
            return false;
        const unsigned char byte = data[position++];
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Reads type, fixed byte, width and height in file order. On success position stands at the first
// byte of pixel data, where decode_wbmp_image continues.
bool read_header(const unsigned char* data, std::size_t size, std::uint64_t& width, std::uint64_t& height,
                 std::size_t& position) {
    position = 0;
    std::uint64_t type = 0;
    if (!read_multibyte(data, size, position, type) || type != 0)
        return false;
    // The fixed header byte: no extension headers.
    if (position >= size || data[position++] != 0)
        return false;
    return read_multibyte(data, size, position, width) && read_multibyte(data, size, position, height) &&
           width > 0 && height > 0;
}

} // namespace

// The format has no signature, so the whole header must parse. An icon file's opening bytes 0, 0,
// 1, 0 would read as width 1 and height 0, which the check for zero sides refuses.
bool is_wbmp(const unsigned char* data, std::size_t size) {
    std::uint64_t width = 0, height = 0;
    std::size_t position = 0;
    return read_header(data, size, width, height, position);
}

bool decode_wbmp_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    std::uint64_t width = 0, height = 0;
    std::size_t position = 0;
    if (!read_header(data, size, width, height, position) || !within_pixel_limit(width, height))
        return false;
    // Each row starts on a byte boundary: a width of 10 takes 17 / 8 = 2 bytes. The header check
    // rules out width 0, so the division below has a nonzero divisor.
    const std::size_t row_bytes = (width + 7) / 8;
    // Counts the complete rows present instead of multiplying height by row_bytes. Bytes left over
    // after the last row are accepted.
    if ((size - position) / row_bytes < height)
        return false;
    out.pixels->resize(width * height);
    for (std::uint64_t y = 0; y < height; ++y) {
        const unsigned char* row = data + position + y * row_bytes;
        for (std::uint64_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests byte 1 with mask 0x80 >> 2 =
            // 0x20.
            const bool white = row[x / 8] & (0x80 >> (x % 8));
            (*out.pixels)[y * width + x] = white ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    out.width = static_cast<std::int32_t>(width);
    out.height = static_cast<std::int32_t>(height);
    out.has_alpha = false;
    return true;
}

} // namespace image_decode
