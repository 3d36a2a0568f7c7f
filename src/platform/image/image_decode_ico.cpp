// Windows icon files: the largest entry, stored either as a PNG or as a device-independent bitmap
// with an AND mask.
#include "platform/image/image_decode_internal.h"

#include <cstring>

namespace image_decode {

namespace {

// Decodes icon files by choosing one entry from the directory and decoding only that one.
// decode_ico_image checks that each entry's data lies inside the file, keeps the best, and hands
// its bytes to the PNG decoder or to decode_dib. decode_dib makes two passes over the pixels,
// first unpacking plain colours and then settling alpha and premultiplying. All numbers are read
// byte by byte as little-endian, so alignment does not matter.
std::uint32_t read16(const unsigned char* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t read32(const unsigned char* p) {
    return read16(p) | read16(p + 2) << 16;
}

struct ico_entry {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bit_count;
    std::uint32_t size;
    std::uint32_t offset;
};

// A BITMAPINFOHEADER image whose height counts the colour rows and the mask rows together.
bool decode_dib(const unsigned char* data, std::size_t size, decoded_image& out) {
    // The fixed part of the header is 40 bytes, and the reads below rely on it.
    if (size < 40)
        return false;
    const std::uint32_t header_size = read32(data);
    const auto width = static_cast<std::int32_t>(read32(data + 4));
    const auto double_height = static_cast<std::int32_t>(read32(data + 8));
    const std::uint32_t bits = read16(data + 14);
    const std::uint32_t compression = read32(data + 16);
    std::uint32_t colors_used = read32(data + 32);
    if (header_size < 40 || header_size > size || width <= 0 || double_height <= 0 || compression != 0)
        return false;
    // A stored height of 64 means 32 colour rows followed by 32 mask rows.
    const std::int32_t height = double_height / 2;
    if (height <= 0 ||
        !within_pixel_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // Zero stands for a full palette, and a count too large for the depth is cut to it: 16 colours
    // for 4 bits.
    if (bits <= 8 && (colors_used == 0 || colors_used > (1u << bits)))
        colors_used = 1u << bits;
    const std::size_t palette_size = bits <= 8 ? colors_used * 4 : 0;
    // Rows are padded to 4 bytes. At 24 bits, 17 pixels need 51 bytes and take 52; their mask row
    // needs 3 and takes 4.
    const std::size_t row_bytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t mask_row_bytes = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t pixels_at = header_size + palette_size;
    const std::size_t mask_at = pixels_at + row_bytes * height;
    // A missing or cut-off mask is accepted and means nothing is masked out. Missing colour rows
    // are refused.
    const bool has_mask = mask_at + mask_row_bytes * height <= size;
    if (mask_at > size)
        return false;
    const unsigned char* palette = data + header_size;

    out.pixels->assign(static_cast<std::size_t>(width) * height, 0);
    bool any_alpha = false;
    for (std::int32_t row = 0; row < height; ++row) {
        // Rows are stored bottom-up.
        const unsigned char* src = data + pixels_at + row_bytes * (height - 1 - row);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t r = 0, g = 0, b = 0, a = 255;
            if (bits == 32) {
                b = src[x * 4], g = src[x * 4 + 1], r = src[x * 4 + 2], a = src[x * 4 + 3];
                any_alpha |= a != 0;
            } else if (bits == 24) {
                b = src[x * 3], g = src[x * 3 + 1], r = src[x * 3 + 2];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                const std::uint32_t byte = src[bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, x 0 shifts by 4 and
                // takes the upper half of the byte, and x 1 shifts by 0 and takes the lower half.
                const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond the palette stays black.
                if (index < colors_used) {
                    const unsigned char* c = palette + index * 4;
                    b = c[0], g = c[1], r = c[2];
                }
            }
            (*out.pixels)[static_cast<std::size_t>(row) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // 32-bit entries carry their own alpha; others (and 32-bit ones whose alpha is all zero) use the
    // AND mask, where a set bit means transparent.
    const bool use_mask = bits != 32 || !any_alpha;
    for (std::int32_t row = 0; row < height; ++row) {
        const unsigned char* mask = has_mask ? data + mask_at + mask_row_bytes * (height - 1 - row) : nullptr;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t& pixel = (*out.pixels)[static_cast<std::size_t>(row) * width + x];
            std::uint32_t a = pixel >> 24;
            // The highest bit is the leftmost pixel: x 10 tests 0x20 in byte 1.
            if (use_mask)
                a = (mask && (mask[x / 8] & (0x80 >> (x % 8)))) ? 0 : 255;
            // Premultiplying waits for this second pass because whether the stored alpha counts is
            // known only after every pixel has been seen.
            pixel = premultiply(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF, a);
        }
    }
    out.width = width;
    out.height = height;
    out.has_alpha = true;
    return true;
}

} // namespace

bool is_ico(const unsigned char* data, std::size_t size) {
    return size >= 6 && read16(data) == 0 && (read16(data + 2) == 1 || read16(data + 2) == 2) &&
           read16(data + 4) > 0;
}

bool decode_ico_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    const std::uint32_t count = read16(data + 4);
    // The directory is a 6-byte header plus 16 bytes per entry, so 3 entries need 54 bytes.
    if (6 + static_cast<std::size_t>(count) * 16 > size)
        return false;
    bool found = false;
    ico_entry best{};
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        // A stored 0 means 256.
        ico_entry entry{e[0] ? e[0] : 256u, e[1] ? e[1] : 256u, read16(e + 6), read32(e + 8), read32(e + 12)};
        // Compared by subtraction, after the offset is known to be inside the file, so that a huge
        // size cannot overflow a sum. An entry that fails is skipped and the others still count.
        if (entry.offset >= size || entry.size > size - entry.offset || entry.size == 0)
            continue;
        const std::uint64_t area = static_cast<std::uint64_t>(entry.width) * entry.height;
        const std::uint64_t best_area = static_cast<std::uint64_t>(best.width) * best.height;
        // The larger area wins and a tie goes to the greater bit depth. On a full tie the earlier
        // entry stays.
        if (!found || area > best_area || (area == best_area && entry.bit_count > best.bit_count)) {
            best = entry;
            found = true;
        }
    }
    if (!found)
        return false;
    const unsigned char* payload = data + best.offset;
    if (is_png(payload, best.size))
        return decode_png_image(payload, best.size, out);
    return decode_dib(payload, best.size, out);
}

} // namespace image_decode
