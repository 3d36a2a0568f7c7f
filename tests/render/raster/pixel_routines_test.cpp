// Pixel copy, blend and fill against their per-pixel definitions, and the glyph table's growth rule.
#include "platform/font/gamma_tables.h"
#include "render/raster/glyph_cache.h"
#include "render/raster/pixel_routines.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

namespace {

// Checks blends, fills, copies, colour conversion, table growth and gamma values against numbers
// worked out by hand or by slower code. reference_blend handles one pixel a channel at a time, and
// the random test holds blend_pixels_over to it over a whole buffer; fills and copies are held to
// plain index arithmetic. The count from fill_pixels_written is read before and after, so its
// starting value does not matter.
std::uint32_t reference_blend(std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    const std::uint32_t ia = 255 - (s >> 24);
    for (int shift = 0; shift < 32; shift += 8) {
        // The second term is d * ia / 255 rounded down. The added 257 keeps full values whole:
        // with d and ia both 255, (65025 * 257 + 257) >> 16 is 255, where without it the result
        // would be 254.
        const std::uint32_t c =
            (((s >> shift) & 0xFF) + ((((d >> shift) & 0xFF) * ia * 257 + 257) >> 16)) & 0xFF;
        out |= c << shift;
    }
    return out;
}

// Colours and pixels are both 32-bit words with their bytes the other way round: neither may pass for
// the other, nor a plain integer for either.
static_assert(!std::is_convertible_v<rgba8, argb32> && !std::is_convertible_v<argb32, rgba8>);
static_assert(!std::is_convertible_v<std::uint32_t, argb32> && !std::is_convertible_v<argb32, std::uint32_t>);

// In 0x80C08040 red is the lowest byte, 0x40. At alpha 128 it becomes 64 * 128 / 255 = 32, so 0x20
// lands in bits 16 to 23.
TEST(pixel_routines, colours_become_premultiplied_pixels_with_red_in_the_third_byte) {
    struct row {
        rgba8 color;
        argb32 expected;
    } cases[] = {
        {rgba8{0xFF0000FFu}, argb32{0xFFFF0000u}}, // opaque red
        {rgba8{0xFFFF0000u}, argb32{0xFF0000FFu}}, // opaque blue
        {rgba8{0x80FFFFFFu}, argb32{0x80808080u}}, // white at half alpha
        {rgba8{0x80C08040u}, argb32{0x80204060u}}, // every channel different, at half alpha
        {rgba8{0x00FFFFFFu}, argb32{0x00000000u}}, // transparent
    };
    for (const row& c : cases)
        EXPECT_EQ(premultiplied_pixel(c.color).value, c.expected.value) << std::hex << c.color.value;
}

TEST(pixel_routines, blend_over_follows_the_premultiplied_rule) {
    struct row {
        std::uint32_t src, dst, expected;
    } cases[] = {
        {0xFF102030u, 0xFFFFFFFFu, 0xFF102030u}, // opaque source replaces
        {0x00000000u, 0x80402010u, 0x80402010u}, // empty source keeps
        {0x80800000u, 0xFFFFFFFFu, 0xFFFF7F7Fu}, // half red over white
        {0x80000080u, 0x00000000u, 0x80000080u}, // over nothing
    };
    for (const row& c : cases) {
        std::uint32_t d = c.dst;
        blend_pixels_over(&d, 1, 0, 0, &c.src, 1, 0, 0, 1, 1);
        EXPECT_EQ(d, c.expected) << std::hex << c.src << " over " << c.dst;
    }
}

TEST(pixel_routines, wide_paths_equal_the_per_pixel_definitions) {
    // The seed differs from run to run, so a failure prints it; using that number here repeats the
    // same pixels.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int w = 37, h = 9;
    std::vector<std::uint32_t> src(w * h), dst(w * h);
    for (auto& p : src) {
        const std::uint32_t a = random() % 4 == 0 ? 255 : random() % 3 == 0 ? 0 : random() & 0xFF;
        // No channel exceeds alpha, as premultiplied pixels require. The source then adds at most
        // a and the destination at most 255 - a, so the sum fits a byte and the mask in
        // reference_blend cuts nothing off.
        const auto ch = [&] { return a ? std::uint32_t(random() % (a + 1)) : 0u; };
        p = a << 24 | ch() << 16 | ch() << 8 | ch();
    }
    for (auto& p : dst)
        p = std::uint32_t(random());
    for (int x0 : {0, 1, 3}) {
        for (int width : {1, 3, 4, 5, 8, 17, 30}) {
            std::vector<std::uint32_t> blended = dst, filled = dst, copied = dst;
            blend_pixels_over(blended.data(), w, x0, 1, src.data(), w, 2, 0, width, 5);
            fill_pixels(filled.data(), w, x0, 2, argb32{0xAB123456u}, width, 4);
            copy_pixels(copied.data(), w, x0, 3, src.data(), w, 1, 2, width, 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(y) * w + x;
                    const bool in_x = x >= x0 && x < x0 + width;
                    // With x0 = 3, pixel (5, 2) takes source pixel (4, 1). Pixels outside the
                    // rectangle must keep their old value, so a write past an edge fails as well.
                    const std::uint32_t b = in_x && y >= 1 && y < 6
                                                ? reference_blend(src[(y - 1) * w + x - x0 + 2], dst[i])
                                                : dst[i];
                    ASSERT_EQ(blended[i], b) << x << "," << y << " width " << width;
                    ASSERT_EQ(filled[i], in_x && y >= 2 && y < 6 ? 0xAB123456u : dst[i]);
                    ASSERT_EQ(copied[i],
                              in_x && y >= 3 && y < 6 ? src[(y - 3 + 2) * w + x - x0 + 1] : dst[i]);
                }
        }
    }
}

TEST(pixel_routines, empty_rectangles_touch_nothing_and_fills_are_counted) {
    std::uint32_t p[4] = {1, 2, 3, 4};
    const std::uint64_t before = fill_pixels_written();
    fill_pixels(p, 2, 0, 0, argb32{9}, 0, 2);
    fill_pixels(p, 2, 0, 0, argb32{9}, 2, 0);
    copy_pixels(p, 2, 0, 0, p + 2, 2, 0, 0, 0, 1);
    blend_pixels_over(p, 2, 0, 0, p + 2, 2, 0, 0, 0, 1);
    EXPECT_EQ(p[0], 1u);
    EXPECT_EQ(fill_pixels_written(), before);
    fill_pixels(p, 2, 0, 0, argb32{9}, 2, 2);
    EXPECT_EQ(fill_pixels_written(), before + 4);
}

struct code_entry {
    std::uint32_t code = 0xFFFFFFFFu;
};

TEST(glyph_table, doubles_only_when_capacity_is_below_twice_the_count_plus_two) {
    glyph_table<code_entry> table;
    table.insert({7});
    EXPECT_EQ(table.capacity(), 2u);
    // With 1 held, 2 is below 4 and the table grows to 4; with 2 held, 4 is below 6 and it grows
    // to 8.
    for (std::uint32_t c : {100u, 200u})
        table.insert({c});
    EXPECT_EQ(table.capacity(), 8u);
    table.insert({300}); // 3 held: 8 is not below 8
    EXPECT_EQ(table.capacity(), 8u);
    table.insert({400}); // 4 held: 8 is below 10
    EXPECT_EQ(table.capacity(), 16u);
    // 7 has been through the growth to 4, 8 and 16, so this shows that growing loses no entry.
    for (std::uint32_t c : {7u, 100u, 200u, 300u, 400u})
        ASSERT_NE(table.find(c), nullptr) << c;
    EXPECT_EQ(table.find(5), nullptr);
}

// 255 * (128 / 255)^1.8 is about 73.8, and the inverse exponent gives about 173.9. The expected 74
// and 174 are therefore rounded to nearest; cutting off would give 73 and 173.
TEST(glyph_cache, tiny_gamma_uses_exponent_one_point_eight) {
    const gamma_table_pair& g = tiny_gamma_tables();
    EXPECT_EQ(g.decode[0], 0);
    EXPECT_EQ(g.decode[255], 255);
    EXPECT_EQ(g.decode[128], 74);
    EXPECT_EQ(g.encode[128], 174);
}

} // namespace
