// Image decoding: every format decodes a small sample made here (with the libraries' own encoders where
// they have one, byte by byte otherwise) to the expected premultiplied pixels; damaged and oversized
// images are refused.
#include "platform/image/image_decode.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// Everything one decode returns, gathered so that a test can compare it field by field. Pixels are
// 32-bit values with alpha in the top byte, then red, green and blue, stored row by row from the
// top.
struct decoded {
    bool ok = false;
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool has_alpha = false;
};

// Always asks for the alpha flag. The tests that pass a null flag pointer or a null data pointer
// call `px_decode_image` directly.
decoded decode(const bytes& data) {
    decoded d;
    d.ok = px_decode_image(data.data(), data.size(), d.pixels, d.width, d.height, &d.has_alpha);
    return d;
}

// Low byte first, as BMP, ICO and TGA store their numbers: 0x1234 becomes 34 12.
void put16(bytes& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8 & 0xFF);
}
// The low half goes first, so 0x12345678 becomes 78 56 34 12. Negative or wider values are not
// expected here.
void put32(bytes& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// High byte first, as PSD stores its numbers: 0x1234 becomes 12 34.
void put16_big(bytes& out, unsigned v) {
    out.push_back(v >> 8 & 0xFF);
    out.push_back(v & 0xFF);
}
void put32_big(bytes& out, unsigned v) {
    put16_big(out, v >> 16);
    put16_big(out, v & 0xFFFF);
}

// --- PNG through libpng's writer -------------------------------------------------------------------

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
    // The pointer is the one `write_png` hands to `png_set_write_fn`, so it is the address of that
    // function's `out`, which has to outlive the writing.
    auto* out = static_cast<bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Rows come from `row(y, buffer)`; `palette` and `transparency` for palette images.
template <class RowFunction>
bytes write_png(unsigned width, unsigned height, int color_type, int depth, RowFunction row,
                const std::vector<png_color>& palette = {}, const std::vector<png_byte>& transparency = {}) {
    bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where `setjmp` then returns non-zero.
    // It has to be set before the calls below, any of which may fail. The test is marked as failed
    // and an empty sample is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the sample";
        return {};
    }
    png_set_write_fn(png, &out, append_to_vector, nullptr);
    // The lowest real compression effort keeps the samples with millions of pixels quick to write;
    // the decoded pixels do not depend on it.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // The list may be shorter than the palette: entries without a transparency value count as
    // opaque. For palette images libpng needs the palette to be set first.
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    // The row size depends on the header fields set above, so it is asked for only now. For 16-bit
    // grey and a width of 1 it is 2 bytes. The buffer starts as zeros, so a `row` function that
    // writes nothing yields rows of zero samples.
    std::vector<png_byte> buffer(png_get_rowbytes(png, info));
    for (unsigned y = 0; y < height; ++y) {
        row(y, buffer.data());
        png_write_row(png, buffer.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bytes rgba_png_2x1() {
    // (255, 128, 0, 128) and opaque blue.
    return write_png(2, 1, PNG_COLOR_TYPE_RGBA, 8, [](unsigned, png_bytep row) {
        // PNG stores colour that is not multiplied by alpha, in the order red, green, blue, alpha.
        const png_byte pixels[] = {255, 128, 0, 128, 0, 0, 255, 255};
        std::memcpy(row, pixels, sizeof pixels);
    });
}

TEST(image_decode, png_color_types_decode_to_premultiplied_pixels) {
    const decoded rgba = decode(rgba_png_2x1());
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba.width, 2);
    EXPECT_EQ(rgba.height, 1);
    EXPECT_TRUE(rgba.has_alpha);
    // The first pixel has alpha 128, so red becomes 255 * 128 / 255 = 128 (0x80) and green 128 *
    // 128 / 255 = 64 (0x40). The opaque blue keeps its value.
    EXPECT_EQ(rgba.pixels, (std::vector<std::uint32_t>{0x80804000u, 0xFF0000FFu}));

    const decoded rgb = decode(write_png(1, 2, PNG_COLOR_TYPE_RGB, 8, [](unsigned y, png_bytep row) {
        // Only blue changes with the row, 30 (0x1E) and then 31 (0x1F), so swapped rows or swapped
        // channels would both show up in the comparison.
        row[0] = 10, row[1] = 20, row[2] = static_cast<png_byte>(30 + y);
    }));
    ASSERT_TRUE(rgb.ok);
    EXPECT_FALSE(rgb.has_alpha);
    EXPECT_EQ(rgb.pixels, (std::vector<std::uint32_t>{0xFF0A141Eu, 0xFF0A141Fu}));

    // PNG stores wide samples high byte first, so this sample is 0x80FF. It comes out as 0x80 in
    // each of the three colour channels.
    const decoded grey16 = decode(write_png(1, 1, PNG_COLOR_TYPE_GRAY, 16,
                                            [](unsigned, png_bytep row) { row[0] = 0x80, row[1] = 0xFF; }));
    ASSERT_TRUE(grey16.ok);
    EXPECT_FALSE(grey16.has_alpha);
    EXPECT_EQ(grey16.pixels, (std::vector<std::uint32_t>{0xFF808080u}));

    // A palette with a transparent entry: the image can be transparent.
    const decoded palette = decode(write_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8,
                                             [](unsigned, png_bytep row) { row[0] = 0, row[1] = 1; },
                                             {{255, 0, 0}, {0, 255, 0}}, {0}));
    ASSERT_TRUE(palette.ok);
    EXPECT_TRUE(palette.has_alpha);
    // The transparency list covers index 0 only, with alpha 0, so red turns into a zero pixel.
    // Index 1 has no entry and stays opaque green.
    EXPECT_EQ(palette.pixels, (std::vector<std::uint32_t>{0x00000000u, 0xFF00FF00u}));

    const decoded grey_alpha = decode(write_png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                                                [](unsigned, png_bytep row) { row[0] = 200, row[1] = 0; }));
    ASSERT_TRUE(grey_alpha.ok);
    EXPECT_TRUE(grey_alpha.has_alpha);
    // With alpha 0 the grey value 200 is multiplied away, which leaves the whole pixel zero.
    EXPECT_EQ(grey_alpha.pixels, (std::vector<std::uint32_t>{0x00000000u}));
}

TEST(image_decode, png_pixel_limit_is_checked_before_decoding) {
    auto zero_rows = [](unsigned, png_bytep) {};
    // 5000 * 5000 is 25,000,000 pixels, which is still accepted. The last pixel is checked too, to
    // show that decoding ran to the end: a zero grey sample is opaque black.
    const decoded large = decode(write_png(5000, 5000, PNG_COLOR_TYPE_GRAY, 8, zero_rows));
    ASSERT_TRUE(large.ok);
    EXPECT_EQ(large.pixels.size(), 25000000u);
    EXPECT_EQ(large.pixels.back(), 0xFF000000u);
    // 67,108,864 pixels: refused by the first stage; the second stage does not read PNG.
    EXPECT_FALSE(decode(write_png(8192, 8192, PNG_COLOR_TYPE_GRAY, 8, zero_rows)).ok);
}

// --- JPEG through libjpeg's compressor --------------------------------------------------------------

bytes write_jpeg(int width, int height, const unsigned char rgb[3]) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before `jpeg_create_compress`, which already reports its
    // own failures through it. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and a size of 0, libjpeg allocates the output itself, enlarges it as
    // needed and stores the final address and length in these two variables.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, so that has to be set first; the
    // quality in turn changes the tables set up here, so it has to come afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    // A single row is filled with the colour and then written for every line, so the image is
    // uniform and has no edges for the compression to blur.
    for (int x = 0; x < width; ++x)
        std::memcpy(&row[x * 3], rgb, 3);
    // `jpeg_write_scanlines` advances `next_scanline`, and that is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The size is only final after `jpeg_finish_compress`, and the bytes must be copied before the
    // buffer is freed.
    bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer; that belongs to
    // the caller and comes from `malloc`.
    std::free(buffer);
    return out;
}

TEST(image_decode, jpeg_is_opaque_and_close_to_its_colour) {
    const unsigned char colour[3] = {200, 40, 90};
    const decoded jpeg = decode(write_jpeg(16, 8, colour));
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.width, 16);
    EXPECT_EQ(jpeg.height, 8);
    EXPECT_FALSE(jpeg.has_alpha);
    // JPEG is lossy even at quality 100, as the colours are converted and rounded, so each channel
    // may be off by up to 3. Alpha does not come from the file and must be exactly 0xFF.
    for (std::uint32_t p : jpeg.pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 200, 3);
        EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 40, 3);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 90, 3);
    }
}

// --- GIF through giflib's encoder -------------------------------------------------------------------

int append_gif(GifFileType* gif, const GifByteType* data, int length) {
    // giflib keeps the first argument of `EGifOpen` in `UserData`, so this is the `out` vector of
    // `write_gif`.
    auto* out = static_cast<bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    // giflib compares this number with the length it asked for and takes a smaller one as a failed
    // write.
    return length;
}

// A 3 × 2 screen with a 2 × 2 frame at (1, 0); colour 2 is transparent.
bytes write_gif() {
    bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_gif, &error);
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Chooses the 89a version of the format, which is the one that defines the graphics control
    // extension used below for transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    GraphicsControlBlock control{};
    control.TransparentColor = 2;
    GifByteType extension[4];
    const std::size_t extension_length = EGifGCBToExtension(&control, extension);
    // A graphics control extension applies to the image that follows it, so it has to be written
    // before the image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension);
    EGifPutImageDesc(gif, 1, 0, 2, 2, false, nullptr);
    // Palette indices: red and green in the upper row, the transparent index and black in the
    // lower one. Index 2 is blue in the palette, so blue in the result would mean that
    // transparency was ignored.
    GifPixelType row0[] = {0, 1}, row1[] = {2, 3};
    EGifPutLine(gif, row0, 2);
    EGifPutLine(gif, row1, 2);
    EGifCloseFile(gif, &error);
    // The encoder works with its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

TEST(image_decode, gif_first_frame_on_the_screen_canvas_with_transparency) {
    const decoded gif = decode(write_gif());
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, 3);
    EXPECT_EQ(gif.height, 2);
    EXPECT_TRUE(gif.has_alpha);
    // The result has the size of the screen, not of the frame. Column 0 lies outside the frame and
    // is transparent in both rows, although the background index 0 is red in the palette. The
    // frame fills columns 1 and 2, where index 2 gives a zero pixel and index 3 opaque black.
    EXPECT_EQ(gif.pixels,
              (std::vector<std::uint32_t>{0, 0xFFFF0000u, 0xFF00FF00u, 0, 0x00000000u, 0xFF000000u}));
}

// --- Formats written byte by byte -------------------------------------------------------------------

// A bottom-up BMP; 24-bit rows padded to 4 bytes, or 32-bit BGRA.
bytes write_bmp(int bits, const std::vector<std::vector<std::uint32_t>>& rows_top_down) {
    const int height = static_cast<int>(rows_top_down.size());
    const int width = static_cast<int>(rows_top_down[0].size());
    // Rounds the row up to whole 32-bit units. Two 24-bit pixels are 48 bits: (48 + 31) / 32 = 2
    // units, so 8 bytes, of which 6 hold pixels and 2 are padding.
    const int row_bytes = ((width * bits + 31) / 32) * 4;
    bytes out = {'B', 'M'};
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte information header;
    // the field here is the size of the whole file.
    put32(out, 54 + row_bytes * height);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width);
    put32(out, height);
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);
    put32(out, row_bytes * height);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // A positive height in the header means that the bottom row is stored first.
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (std::uint32_t argb : rows_top_down[y]) {
            out.push_back(argb & 0xFF);
            out.push_back(argb >> 8 & 0xFF);
            out.push_back(argb >> 16 & 0xFF);
            if (bits == 32)
                out.push_back(argb >> 24);
        }
        // Fills up the row with zeros to `row_bytes`. At 32 bits the row is already that long and
        // nothing is added.
        out.resize(start + row_bytes, 0);
    }
    return out;
}

TEST(image_decode, bmp_24_and_32_bit) {
    // Four different colours in two rows, so that a missed vertical flip, padding read as pixels
    // or swapped channels would each change the result.
    const decoded bmp24 = decode(write_bmp(24, {{0xFF102030u, 0xFF405060u}, {0xFF708090u, 0xFFA0B0C0u}}));
    ASSERT_TRUE(bmp24.ok);
    EXPECT_FALSE(bmp24.has_alpha);
    EXPECT_EQ(bmp24.pixels, (std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}));

    const decoded bmp32 = decode(write_bmp(32, {{0x80FF0000u, 0xFF00FF00u}}));
    ASSERT_TRUE(bmp32.ok);
    EXPECT_TRUE(bmp32.has_alpha);
    // The file holds red 0xFF with alpha 0x80; multiplied by that alpha, red becomes 0x80.
    EXPECT_EQ(bmp32.pixels, (std::vector<std::uint32_t>{0x80800000u, 0xFF00FF00u}));
}

// An icon file with a 1 × 1 PNG entry and a 2 × 2 24-bit bitmap entry whose AND mask hides one pixel.
bytes write_ico(bytes& png_payload) {
    // The payload is handed back through the parameter, and its length is needed below to place
    // the second entry.
    png_payload = write_png(1, 1, PNG_COLOR_TYPE_RGBA, 8, [](unsigned, png_bytep row) {
        const png_byte pixel[] = {1, 2, 3, 255};
        std::memcpy(row, pixel, 4);
    });
    bytes dib;
    put32(dib, 40);
    put32(dib, 2);
    put32(dib, 4); // colour rows and mask rows
    put16(dib, 1);
    put16(dib, 24);
    // Completes the 40-byte header: 16 bytes are written above and six zero fields add the other
    // 24.
    for (int i = 0; i < 6; ++i)
        put32(dib, 0);
    // Bottom row first: (blue, green) then top row (red, white); rows padded to 8 bytes.
    const unsigned char colour_rows[2][8] = {{255, 0, 0, 0, 255, 0, 0, 0}, {0, 0, 255, 255, 255, 255, 0, 0}};
    for (const auto& row : colour_rows)
        dib.insert(dib.end(), row, row + 8);
    // Mask rows (bottom first), 4 bytes each: the top-right pixel is transparent.
    const unsigned char mask_rows[2][4] = {{0, 0, 0, 0}, {0x40, 0, 0, 0}};
    // The leftmost pixel is the highest bit of a mask byte. 0x40 is 01000000 in binary, so it
    // marks column 1, and as the second stored row it belongs to the top of the picture.
    for (const auto& row : mask_rows)
        dib.insert(dib.end(), row, row + 4);

    bytes out;
    // The directory header: a reserved zero, type 1 for icons, and the number of entries.
    put16(out, 0);
    put16(out, 1);
    put16(out, 2);
    // Offsets count from the start of the file. The directory takes 6 bytes plus two entries of
    // 16, so the PNG starts at byte 38 and the bitmap follows directly after it. Changing the
    // number of entries means changing this sum.
    const unsigned offset_png = 6 + 32, offset_dib = offset_png + static_cast<unsigned>(png_payload.size());
    const bytes* payloads[2] = {&png_payload, &dib};
    const unsigned offsets[2] = {offset_png, offset_dib};
    const unsigned sizes[2][2] = {{1, 1}, {2, 2}};
    for (int i = 0; i < 2; ++i) {
        out.push_back(static_cast<unsigned char>(sizes[i][0]));
        out.push_back(static_cast<unsigned char>(sizes[i][1]));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, i == 0 ? 32 : 24);
        put32(out, static_cast<unsigned>(payloads[i]->size()));
        put32(out, offsets[i]);
    }
    out.insert(out.end(), png_payload.begin(), png_payload.end());
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

TEST(image_decode, ico_takes_the_largest_entry_and_applies_its_mask) {
    bytes png_payload;
    const decoded ico = decode(write_ico(png_payload));
    ASSERT_TRUE(ico.ok);
    EXPECT_EQ(ico.width, 2);
    EXPECT_EQ(ico.height, 2);
    EXPECT_TRUE(ico.has_alpha);
    // The size 2 × 2 shows that the bitmap was chosen over the PNG, though the PNG comes first and
    // has more bits per pixel. The white pixel at the top right is hidden by the mask and becomes
    // zero; the bottom row, stored first, comes out last.
    EXPECT_EQ(ico.pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0x00000000u, 0xFF0000FFu, 0xFF00FF00u}));
}

TEST(image_decode, wbmp_bits_are_white_or_black) {
    // Type 0, fixed header 0, width 10 (two bytes per row), height 2.
    const bytes wbmp = {0, 0, 10, 2, 0b10000000, 0b01000000, 0b00000001, 0b10000000};
    const decoded d = decode(wbmp);
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.has_alpha);
    ASSERT_EQ(d.pixels.size(), 20u);
    const std::uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
    // Bits are read from the highest down, and a set bit is white. In row 0 these are bits 0 and
    // 9, the latter from the second byte. In row 1 they are bits 7 and 8, so pixels 10 + 7 = 17
    // and 10 + 8 = 18. The last six bits of every second byte are padding.
    EXPECT_EQ(d.pixels[0], white);
    EXPECT_EQ(d.pixels[1], black);
    EXPECT_EQ(d.pixels[9], white);
    EXPECT_EQ(d.pixels[17], white);
    EXPECT_EQ(d.pixels[18], white);
    EXPECT_EQ(d.pixels[19], black);
    // Rows missing: refused.
    EXPECT_FALSE(decode(bytes(wbmp.begin(), wbmp.end() - 1)).ok);
}

// Uncompressed true-colour TGA, top-left origin.
bytes write_tga(int bits, const std::vector<std::uint32_t>& argb, int width) {
    // No identification field, no colour map, image type 2 (uncompressed true colour), then an
    // empty colour map description and an origin of 0, 0.
    bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, width);
    // The height follows from the number of pixels, so that number must be a multiple of `width`.
    put16(out, static_cast<unsigned>(argb.size()) / width);
    out.push_back(static_cast<unsigned char>(bits));
    // Bit 0x20 puts the first row at the top; without it a TGA is read from the bottom up. The low
    // four bits give the number of alpha bits, 8 for 32-bit pixels.
    out.push_back(bits == 32 ? 0x28 : 0x20);
    for (std::uint32_t p : argb) {
        out.push_back(p & 0xFF);
        out.push_back(p >> 8 & 0xFF);
        out.push_back(p >> 16 & 0xFF);
        if (bits == 32)
            out.push_back(p >> 24);
    }
    return out;
}

// A raw RGB(A) PSD with 8 bits per channel.
bytes write_psd(int channels, const std::vector<std::uint32_t>& argb, int width) {
    bytes out = {'8', 'B', 'P', 'S'};
    // Version 1 and six reserved zero bytes. After the channel count the height comes before the
    // width, then the depth of 8 bits and colour mode 3, RGB.
    put16_big(out, 1);
    out.insert(out.end(), 6, 0);
    put16_big(out, channels);
    put32_big(out, static_cast<unsigned>(argb.size()) / width);
    put32_big(out, width);
    put16_big(out, 8);
    put16_big(out, 3);
    // Three empty sections, for colour mode data, image resources and layers, each only a length
    // of 0. The 16-bit zero after them marks the pixel data as uncompressed.
    put32_big(out, 0);
    put32_big(out, 0);
    put32_big(out, 0);
    put16_big(out, 0);
    const int shifts[4] = {16, 8, 0, 24};
    // The channels are stored one after the other, not pixel by pixel, in the order red, green,
    // blue, alpha. The pixels 0xFF0A0B0C and 0xFF0D0E0F with three channels give 0A 0D 0B 0E 0C
    // 0F.
    for (int c = 0; c < channels; ++c) {
        for (std::uint32_t p : argb)
            out.push_back(p >> shifts[c] & 0xFF);
    }
    return out;
}

// The binary part is passed apart from the header because a string made from a literal ends at its
// first zero byte.
bytes text_bytes(const std::string& header, std::initializer_list<unsigned char> body) {
    bytes out(header.begin(), header.end());
    out.insert(out.end(), body);
    return out;
}

TEST(image_decode, second_stage_formats) {
    struct second_stage_case {
        const char* name;
        bytes data;
        bool has_alpha;
        std::vector<std::uint32_t> pixels;
    };
    // The alpha flag does not depend on the pixels alone: a PSD with three channels reports it
    // although every pixel is opaque, while a 24-bit TGA does not. The "psd rgba" case has alpha 0
    // in its first pixel, which wipes out that pixel's colour.
    const second_stage_case cases[] = {
        {"tga 24", write_tga(24, {0xFF112233u, 0xFF445566u}, 2), false, {0xFF112233u, 0xFF445566u}},
        {"tga 32", write_tga(32, {0x80FF0000u, 0xFF00FF00u}, 2), true, {0x80800000u, 0xFF00FF00u}},
        {"psd rgb", write_psd(3, {0xFF0A0B0Cu, 0xFF0D0E0Fu}, 1), true, {0xFF0A0B0Cu, 0xFF0D0E0Fu}},
        {"psd rgba", write_psd(4, {0x000A0B0Cu, 0xFF0D0E0Fu}, 2), true, {0x00000000u, 0xFF0D0E0Fu}},
        {"pgm", text_bytes("P5\n2 1\n255\n", {0x40, 0xFF}), false, {0xFF404040u, 0xFFFFFFFFu}},
        {"ppm", text_bytes("P6\n1 1\n255\n", {1, 2, 3}), false, {0xFF010203u}},
    };
    for (const second_stage_case& c : cases) {
        const decoded d = decode(c.data);
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.has_alpha, c.has_alpha) << c.name;
        EXPECT_EQ(d.pixels, c.pixels) << c.name;
        EXPECT_EQ(static_cast<std::size_t>(d.width) * d.height, c.pixels.size()) << c.name;
    }
}

TEST(image_decode, sides_above_16384_are_refused_in_the_second_stage) {
    const bytes wide = text_bytes("P5\n16385 1\n255\n", {});
    bytes data = wide;
    // All 16385 samples are present, so the refusal comes from the width and not from missing
    // data.
    data.resize(data.size() + 16385, 0x10);
    EXPECT_FALSE(decode(data).ok);
    bytes fits = text_bytes("P5\n16384 1\n255\n", {});
    fits.resize(fits.size() + 16384, 0x10);
    // 16384 itself is accepted, so the limit is inclusive.
    EXPECT_TRUE(decode(fits).ok);
}

TEST(image_decode, damaged_and_empty_input_is_refused) {
    bytes png_payload;
    const unsigned char colour[3] = {1, 2, 3};
    const std::pair<const char*, bytes> samples[] = {
        {"png", rgba_png_2x1()},
        {"jpeg", write_jpeg(16, 16, colour)},
        {"gif", write_gif()},
        {"bmp", write_bmp(24, {{1, 2}, {3, 4}})},
        {"ico", write_ico(png_payload)},
        // (stb_image reads a cut-off raw PSD as if the missing bytes were zero, so PSD is left out.)
    };
    for (const auto& [name, sample] : samples) {
        // Half of each file keeps the signature, so the sample is still recognised but its data
        // ends early.
        const bytes truncated(sample.begin(), sample.begin() + sample.size() / 2);
        std::vector<std::uint32_t> pixels;
        std::int32_t width = 0, height = 0;
        // The null argument shows that the alpha flag is optional.
        EXPECT_FALSE(px_decode_image(truncated.data(), truncated.size(), pixels, width, height, nullptr))
            << name;
    }
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    EXPECT_FALSE(px_decode_image("", 0, pixels, width, height, nullptr));
    EXPECT_FALSE(px_decode_image(nullptr, 0, pixels, width, height, nullptr));
    // Found by fuzzing: a header whose width is not a number once gave an empty "image".
    const bytes no_width = text_bytes("P5\n]2 2\n255\n", {1, 2, 3, 4});
    EXPECT_FALSE(px_decode_image(no_width.data(), no_width.size(), pixels, width, height, nullptr));
    // Samples wider than one byte are not read (found by fuzzing: they overran the decoder's buffer).
    const bytes wide_samples = text_bytes("P6\n1 1\n2558BPS", {0, 1, 0, 0, 0, 0, 0, 0});
    // The digits after the size read as a maximum of 2558, which is above 255 and so means two
    // bytes per sample.
    EXPECT_FALSE(px_decode_image(wide_samples.data(), wide_samples.size(), pixels, width, height, nullptr));
    const bytes text = text_bytes("not an image at all", {});
    EXPECT_FALSE(px_decode_image(text.data(), text.size(), pixels, width, height, nullptr));
}

TEST(image_decode, random_corruption_never_crashes) {
    // The seed differs from run to run and is added to the message of a failing check. To repeat a
    // failure, put the reported number here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    bytes png_payload;
    const unsigned char colour[3] = {9, 8, 7};
    const bytes samples[] = {
        rgba_png_2x1(),         write_jpeg(8, 8, colour),      write_gif(),
        write_ico(png_payload), write_psd(4, {1, 2, 3, 4}, 2), write_tga(32, {1, 2, 3, 4}, 2)};
    for (const bytes& sample : samples) {
        for (int round = 0; round < 200; ++round) {
            bytes damaged = sample;
            // Between one and four bytes are overwritten. The same place may be hit twice or get
            // its old value back, so a round can also run on an undamaged sample.
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
            std::vector<std::uint32_t> pixels;
            std::int32_t width = 0, height = 0;
            bool alpha = false;
            // Refusing or accepting a damaged file are both fine. An accepted one must have
            // positive sides and exactly width × height pixels, because callers index the pixels
            // by those sides.
            if (px_decode_image(damaged.data(), damaged.size(), pixels, width, height, &alpha)) {
                ASSERT_GT(width, 0);
                ASSERT_GT(height, 0);
                ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
            }
        }
    }
}

TEST(image_decode, image_file_names_by_extension) {
    const std::pair<const char*, bool> cases[] = {
        {"a/b/Photo.JPG", true}, {"a/b/x.jpeg", true},    {"pic.png", true},   {"i.Ico", true},
        {"d/x.bmp", true},       {"x.tga", true},         {"x.psd", true},     {"x.ppm", true},
        {"x.pgm", true},         {"x.gif", true},         {"a/b/.png", false}, {"a/b/png", false},
        {"a.png/readme", false}, {"x.svg", false},        {"x.", false},       {"", false},
        {"x.pngx", false},       {"dir.d/x.webp", false},
    };
    // Upper and lower case count the same, and only the end of the last path part matters:
    // "a.png/readme" has its dot in a directory name. Something must stand before the dot, so
    // "a/b/.png" is not an image name.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(is_image_file_name(path), expected) << path;
}

} // namespace
