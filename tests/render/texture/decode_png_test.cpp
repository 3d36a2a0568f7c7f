// PNG decoding for textures: the colour types it takes, the row stride, the premultiplication, and
// the refusals with their log reasons.
#include "render/texture/decode_png.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Builds small PNG files in memory with libpng, runs them through decode_png and checks pixel
// words, stride and log lines. make_png gives libpng its output vector as the io pointer, and
// append is called back during writing to add each piece at the end. The finished bytes go to
// decode_png, and word_at reads single pixels out of the result by its stride. Refused files take
// the same path with a log_capture open around the call.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// One row repeated `height` times.
std::vector<unsigned char> make_png(unsigned width, unsigned height, int color_type, int depth,
                                    const std::vector<unsigned char>& row) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, width, height, depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette image needs its PLTE chunk ahead of the image data, so it is set before
    // png_write_info. Two entries cover the indices 0 and 1 that the test uses.
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    std::vector<unsigned char> buffer(row);
    // png_write_row reads a full row whatever the vector's size, so a short row is padded with
    // zeros to the length libpng works out.
    buffer.resize(png_get_rowbytes(png, info));
    for (unsigned y = 0; y < height; ++y)
        png_write_row(png, buffer.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Rows are stepped by the stride, not by width × 4: pixel (1, 1) of the image 5 wide is at byte 32
// + 4 = 36. The word is in host byte order, and x and y must lie inside the image.
std::uint32_t word_at(const decoded_png_image& image, unsigned x, unsigned y) {
    std::uint32_t word = 0;
    std::memcpy(&word, image.pixels.get() + y * image.stride + x * 4, 4);
    return word;
}

TEST(decode_png, converts_rgb_grey_alpha_and_rgba_to_premultiplied_words) {
    decoded_png_image rgba;
    const auto rgba_file =
        make_png(5, 2, PNG_COLOR_TYPE_RGBA, 8,
                 {255, 128, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0, 1, 2, 3, 4, 200, 100, 50, 255});
    ASSERT_TRUE(decode_png(rgba_file.data(), rgba_file.size(), rgba));
    EXPECT_EQ(rgba.width, 5u);
    EXPECT_EQ(rgba.height, 2u);
    EXPECT_EQ(rgba.stride, 32u) << "20 bytes rounded up to a multiple of 16";
    EXPECT_TRUE(rgba.has_alpha);
    // Bytes B = 0, G = 64, R = 128, A = 128.
    EXPECT_EQ(word_at(rgba, 0, 0), 0x80804000u);
    const unsigned char* first = rgba.pixels.get();
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 64);
    EXPECT_EQ(first[2], 128);
    EXPECT_EQ(first[3], 128);
    // This pixel is in the second row, so it also tests the stride. At alpha 255 the channels 10,
    // 20, 30 pass unchanged as 0A 14 1E.
    EXPECT_EQ(word_at(rgba, 1, 1), 0xFF0A141Eu);
    EXPECT_EQ(word_at(rgba, 2, 0), 0u);

    decoded_png_image rgb;
    const auto rgb_file = make_png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    ASSERT_TRUE(decode_png(rgb_file.data(), rgb_file.size(), rgb));
    EXPECT_FALSE(rgb.has_alpha);
    EXPECT_EQ(word_at(rgb, 0, 0), 0xFF12569Au) << "16-bit channels keep their high bytes";

    decoded_png_image grey_alpha;
    const auto ga_file = make_png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 51});
    ASSERT_TRUE(decode_png(ga_file.data(), ga_file.size(), grey_alpha));
    EXPECT_TRUE(grey_alpha.has_alpha);
    EXPECT_EQ(word_at(grey_alpha, 0, 0), 0x33282828u) << "200 × 51/255 = 40";
}

TEST(decode_png, refuses_palette_grey_truncated_and_empty_input) {
    const auto palette = make_png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1});
    const auto grey = make_png(2, 2, PNG_COLOR_TYPE_GRAY, 8, {7, 9});
    const auto good = make_png(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    // The closing IEND chunk is 12 bytes, so dropping 20 also cuts into the image data chunk
    // before it: its 4 CRC bytes and 4 more.
    const std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() - 20);
    const std::pair<const std::vector<unsigned char>*, const char*> cases[] = {
        {&palette, "unsupported color type"},
        {&grey, "unsupported color type"},
        {&truncated, "invalid file"}};
    for (const auto& [file, reason] : cases) {
        test_support::log_capture log;
        decoded_png_image image;
        // A stale value, so that the zero below shows that a refused file clears the output.
        image.width = 99;
        EXPECT_FALSE(decode_png(file->data(), file->size(), image));
        EXPECT_EQ(image.width, 0u) << "the output stays cleared";
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(log.lines(), std::vector<std::string>{reason});
    }
    decoded_png_image image;
    // The bytes are a good file, so the refusal must come from the length of 0. The next call
    // passes 8 bytes, as long as a PNG signature, with the wrong content.
    EXPECT_FALSE(decode_png(good.data(), 0, image));
    EXPECT_FALSE(decode_png("garbage!", 8, image));
}

} // namespace
