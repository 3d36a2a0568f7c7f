// The OpenGL glyph caches: table growth, blank and colour glyphs, one table per rendering parameter
// index, the small-text square size, and the width of reduced small glyphs.
#include <vector>

#include "gl_scene.h"
#include "platform/font/gamma_tables.h"
#include "render/gl/gl_glyph_cache.h"

namespace gl_glyph_cache_tests {

using test_support::gl_scene_suite;

// A font whose glyphs are a 2 x 3 block of one grey (glyph 32 is blank), with chosen metrics and a
// gamma table that inverts, so that gamma mapping shows.
class block_font : public fx_font {
public:
    // The first two metrics add up to the fourth, and 0.75 and 0.25 are exact in binary: 20 splits
    // into 15 and 5, and 21 into 15.75 and 5.25, with no rounding loss.
    explicit block_font(float height = 16) { metrics_ = {height * 0.75f, height * 0.25f, 0, height}; }
    theme_font_options flags() const override { return 0; }
    fx_metrics metrics() const override { return metrics_; }
    fx_layout_ptr shape_utf32(const char32_t*, size_t) override { return fx_layout_allocate(0, 0); }
    fx_layout_ptr shape_utf8(const char*, size_t) override { return fx_layout_allocate(0, 0); }
    // The box is the same for each glyph, the blank one included, so only the rasterised pixels
    // can tell a cache that a glyph has no ink.
    void glyph_box(uint32_t, float, vec2& origin, vec2& size) override {
        origin = {1, 4};
        size = {4, 5};
    }
    void rasterize_glyph(uint32_t glyph, vec2 position, float, const pixel_access& target, rgba8,
                         uint32_t) override {
        // Counted before the blank check, so a glyph without ink still counts as one
        // rasterisation.
        ++rasterised;
        if (glyph == 32)
            return;
        // The position is the glyph's origin, and the ink ends on the row above it. At origin (1,
        // 4) it fills columns 1 and 2 and rows 1 to 3.
        const int x0 = int(position.x), y0 = int(position.y) - 3;
        for (int y = y0; y < y0 + 3; ++y)
            for (int x = x0; x < x0 + 2; ++x)
                if (x >= 0 && y >= 0 && x < target.width && y < target.height)
                    target.pixels[y * target.stride + x] = grey;
    }
    bool is_color_glyph(uint32_t glyph) override { return glyph == colour_glyph; }
    bool needs_dark_text_variant(const fx_glyph*, rgba8, float) override { return false; }
    const gamma_table_pair* gamma_tables() const override { return &inverting(); }

    static const gamma_table_pair& inverting() {
        // Built on first use and shared by all instances, so the reference that gamma_tables()
        // hands out stays valid after a font is gone.
        static const gamma_table_pair pair = [] {
            gamma_table_pair p{};
            for (int i = 0; i < 256; ++i)
                p.decode[i] = p.encode[i] = uint8_t(255 - i);
            return p;
        }();
        return pair;
    }

    uint32_t grey = 0xFF404040u;
    // None of the glyph codes used here equals this default, so a glyph is coloured only when a
    // test sets the field.
    uint32_t colour_glyph = 0xFFFFFFFEu;
    int rasterised = 0;

private:
    fx_metrics metrics_;
};

// The pixel at (x, y) of an atlas texture (y up, as OpenGL stores it).
uint32_t atlas_pixel(uint32_t texture, uint64_t side, uint32_t x, uint32_t y) {
    // glGetTexImage writes the whole level, so side must be the texture's real side length; a
    // smaller value would let OpenGL write past the vector.
    std::vector<uint32_t> pixels(side * side);
    glBindTexture(GL_TEXTURE_2D, texture);
    // On a little-endian machine, BGRA bytes read as a uint32_t give 0xAARRGGBB, the form of the
    // constants the tests compare with.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels[y * side + x];
}

class gl_glyph_caches : public gl_scene_suite {};

TEST_F(gl_glyph_caches, grow_their_tables_at_half_load) {
    block_font font;
    gl_glyph_cache cache(&font, 1);
    std::vector<size_t> capacities;
    // The capacity is noted after each insertion. Entries may fill at most half the slots: one
    // fits in 2, two need 4, three and four fit in 8, and the fifth needs 16.
    for (uint32_t code = 100; code < 105; ++code) {
        cache.entry_for(code, 0);
        capacities.push_back(cache.table(0)->capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{2, 4, 8, 8, 16}));
    EXPECT_EQ(font.rasterised, 5 * 6) << "six variants per glyph, once";
    // Glyph 102 went in third, before the growth to 16, so finding it again also shows that
    // growing carries the existing entries over.
    cache.entry_for(102, 0);
    EXPECT_EQ(font.rasterised, 30) << "a cached glyph is not rasterised again";
}

TEST_F(gl_glyph_caches, keep_blank_glyphs_out_of_the_atlas_and_colour_glyphs_unmapped) {
    block_font font;
    font.colour_glyph = 7;
    gl_glyph_cache cache(&font, 1);
    // The entries are held by value, so later calls that grow the table cannot change or
    // invalidate what is checked here.
    const gl_glyph_entry space = cache.entry_for(32, 0);
    for (const gl_glyph_variant& v : space.variants)
        EXPECT_EQ(v.texture, 0u);
    EXPECT_TRUE(cache.atlases().atlases().empty()) << "a space adds nothing to the atlas";

    const gl_glyph_entry plain = cache.entry_for(6, 0);
    const gl_glyph_entry colour = cache.entry_for(7, 0);
    ASSERT_NE(plain.variants[0].texture, 0u);
    ASSERT_NE(colour.variants[0].texture, 0u);
    EXPECT_TRUE(colour.color);
    EXPECT_EQ(plain.variants[0].width, 2);
    EXPECT_EQ(plain.variants[0].height, 3);
    EXPECT_EQ(plain.variants[0].left, 0) << "first ink column 1 - origin 1";
    EXPECT_EQ(plain.variants[0].top, 0) << "origin row 4 - last ink row 3 - 1";
    // The table maps 0x40 to 255 - 64 = 191, or 0xBF, in the three colour channels, while alpha
    // stays 0xFF.
    EXPECT_EQ(
        atlas_pixel(plain.variants[0].texture, cache.atlas_side(), plain.variants[0].x, plain.variants[0].y),
        0xFFBFBFBFu)
        << "coverage of a plain glyph goes through the font's gamma table";
    EXPECT_EQ(atlas_pixel(colour.variants[0].texture, cache.atlas_side(), colour.variants[0].x,
                          colour.variants[0].y),
              0xFF404040u)
        << "a colour glyph keeps its colours";
}

TEST_F(gl_glyph_caches, rasterise_apart_for_each_rendering_parameter_index) {
    block_font font;
    gl_glyph_cache cache(&font, 1);
    // The same glyph is asked for under two indices. Each request costs six variants, hence 12 in
    // total, and leaves one entry in its own table.
    cache.entry_for(9, 0);
    cache.entry_for(9, 1);
    EXPECT_EQ(font.rasterised, 12);
    ASSERT_NE(cache.table(1), nullptr);
    EXPECT_EQ(cache.table(0)->count(), 1u);
    EXPECT_EQ(cache.table(1)->count(), 1u);
}

TEST_F(gl_glyph_caches, draw_small_glyphs_in_a_square_by_design_height_once_per_pixel_size) {
    // The two heights lie on either side of the switch: 20 still uses the square of 32, and 21
    // already needs 64.
    for (const auto& [height, square] : std::vector<std::pair<float, int>>{{20, 32}, {21, 64}}) {
        block_font font(height);
        gl_small_glyph_cache cache(&font);
        EXPECT_EQ(cache.design_height(), int(height));
        cache.entry_for(5, 3, 0);
        EXPECT_EQ(cache.last_square(), square) << height;
    }
    block_font font;
    gl_small_glyph_cache cache(&font);
    cache.entry_for(5, 3, 8);
    cache.entry_for(5, 4, 8);
    // Repeats the first request, so it is answered from the table. Only the change from 3 to 4 in
    // the second argument causes another rasterisation.
    cache.entry_for(5, 3, 8);
    EXPECT_EQ(cache.rasterised(), 2u) << "once per pixel-size table";
}

TEST_F(gl_glyph_caches, make_small_images_wide_enough_for_their_last_ink_column) {
    const int side = 32;
    // Widths count from the first ink column, not from the square's edge. Spans of 1, 10 and 5
    // columns scale to 0.2, 2 and 1, which round up to 1, 2 and 1. Columns 3 to 7 would touch two
    // target columns if measured from the edge, yet need only one.
    struct width_case {
        int first, last, expected_width;
    };
    // Design height 20 at pixel size 4 scales by 0.2.
    for (const width_case k : {width_case{16, 16, 1}, width_case{10, 19, 2}, width_case{3, 7, 1}}) {
        SCOPED_TRACE(k.first);
        std::vector<uint32_t> square(side * side, 0xFF000000u);
        // Ink fills all 20 design rows and leaves the square's other 12 black, so each of the four
        // reduced rows must contain ink.
        for (int y = 0; y < 20; ++y)
            for (int x = k.first; x <= k.last; ++x)
                square[size_t(y) * side + x] = 0xFFFFFFFFu;
        int width = 0;
        const std::vector<uint32_t> image = reduce_small_glyph(square, side, 20, 4, width);
        EXPECT_EQ(width, k.expected_width);
        ASSERT_EQ(image.size(), size_t(width) * 4);
        for (int row = 0; row < 4; ++row)
            EXPECT_NE(image[size_t(row) * width + width - 1] & 0xFF, 0u) << "the last column holds ink";
    }
    // Starts at -1 so that the check for 0 proves the function sets the width even when it finds
    // no ink and returns an empty image.
    int width = -1;
    EXPECT_TRUE(
        reduce_small_glyph(std::vector<uint32_t>(side * side, 0xFF000000u), side, 20, 4, width).empty());
    EXPECT_EQ(width, 0);
}

} // namespace gl_glyph_cache_tests
