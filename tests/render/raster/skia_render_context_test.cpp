// The raster context: pixels that follow from its geometry and blending rules, the direct-write fast
// paths, text through the glyph caches, and the transform/clip contract shared by every context.
#include "render/raster/skia_render_context.h"

#include "platform/font/font_lookup.h"
#include "render/raster/glyph_cache.h"
#include "render/raster/pixel_routines.h"
#include "render/support/recording_render_context.h"
#include "render/texture/texture_cache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

rect_style solid(rgba8 color) {
    rect_style style;
    style.color = color;
    return style;
}

constexpr std::uint32_t white = 0xFFFFFFFFu;

// A canvas of w × h pixels, filled with `background`, and a context over it at `scale`.
struct canvas {
    canvas(int w, int h, double scale = 1.0, std::uint32_t background = white)
        : width(w), height(h), pixels(std::size_t(w) * h, background),
          context(&global_texture_cache(), pixel_access{pixels.data(), w, h, w}, {0, 0, w, h}, 0, scale) {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    int width, height;
    std::vector<std::uint32_t> pixels;
    skia_render_context context;
};

int red(std::uint32_t p) {
    return (p >> 16) & 0xFF;
}
int green(std::uint32_t p) {
    return (p >> 8) & 0xFF;
}
int blue(std::uint32_t p) {
    return p & 0xFF;
}

// cairo keeps solid-colour and gradient images in static caches; they go at exit so the leak check
// sees only what we allocate.
class cairo_static_data : public ::testing::Environment {
public:
    void TearDown() override { cairo_debug_reset_static_data(); }
};
const auto* const cairo_cleanup = ::testing::AddGlobalTestEnvironment(new cairo_static_data);

TEST(skia_render_context, honours_the_shared_state_contract) {
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> buffers;
    const auto failures = test_support::check_render_context_state_contract([&](double scale) {
        buffers.push_back(std::make_unique<std::vector<std::uint32_t>>(1000u * 1000u));
        return std::unique_ptr<px_render_context>(std::make_unique<skia_render_context>(
            &global_texture_cache(), pixel_access{buffers.back()->data(), 1000, 1000, 1000},
            pixel_rect{0, 0, 1000, 1000}, 0, scale));
    });
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

TEST(skia_render_context, whole_pixel_opaque_rects_take_the_wide_fill) {
    struct row {
        rect r;
        rgba8 color;
        bool direct;
    } cases[] = {
        {{2, 1, 10, 4}, 0xFF0000FFu, true},    // on whole pixels
        {{2.5, 1, 10, 4}, 0xFF0000FFu, false}, // half-pixel edge: the canvas draws it
        {{2, 1, 10, 4}, 0x800000FFu, false},   // translucent: blended by the canvas
    };
    for (const row& c : cases) {
        canvas cv(16, 8);
        const std::uint64_t before = fill_pixels_written();
        rect r = c.r;
        cv.context.draw_rect(&r, solid(c.color));
        EXPECT_EQ(fill_pixels_written() - before, c.direct ? 8u * 3u : 0u) << c.r.x0;
        // Red (rgba8 byte 0) lands in the pixel word's red byte.
        EXPECT_EQ(red(cv.at(5, 2)), 255);
        EXPECT_EQ(green(cv.at(5, 2)), c.color.alpha() == 255 ? 0 : 127);
        EXPECT_EQ(cv.at(5, 0), white);
        EXPECT_EQ(cv.at(10, 2), white);
        EXPECT_EQ(cv.at(1, 2), white);
    }
}

TEST(skia_render_context, rects_are_transformed_and_clipped) {
    canvas cv(20, 20, 2.0);
    cv.context.translate(1, 1); // 2 pixels
    rect clip{0, 0, 5, 5};      // pixels 2..12
    cv.context.clip_rect(clip);
    rect r{0, 0, 100, 2};
    cv.context.draw_rect(&r, solid(rgba8{0xFF00FF00u}));
    EXPECT_EQ(r.x0, 2);
    EXPECT_EQ(r.y1, 6);
    EXPECT_EQ(cv.at(2, 2), 0xFF00FF00u);
    EXPECT_EQ(cv.at(11, 5), 0xFF00FF00u);
    EXPECT_EQ(cv.at(12, 5), white);
    EXPECT_EQ(cv.at(11, 6), white);
    EXPECT_EQ(cv.at(1, 2), white);
    // Translucent fills are clamped to the clip too.
    rect wide{-10, 0, 100, 1};
    cv.context.draw_rect(&wide, solid(rgba8{0x80000000u}));
    EXPECT_EQ(cv.at(1, 3), white);
    EXPECT_EQ(cv.at(12, 3), white);
    EXPECT_EQ(green(cv.at(3, 3)), 127);
}

TEST(skia_render_context, rounded_rects_are_antialiased_at_corners_and_edges) {
    canvas cv(40, 40);
    rect r{10, 10.5, 30, 30};
    float radii[4] = {6, 6, 0, 0};
    border_style none;
    cv.context.draw_rounded_rect(&r, rgba8{0xFF000000u}, radii, &none);
    EXPECT_EQ(cv.at(20, 20), 0xFF000000u);
    EXPECT_EQ(cv.at(10, 10), white);          // outside the top-left arc
    EXPECT_EQ(cv.at(29, 29), 0xFF000000u);    // square bottom-right corner
    EXPECT_NEAR(red(cv.at(20, 10)), 128, 10); // half-covered top row
    EXPECT_EQ(cv.at(30, 20), white);
}

TEST(skia_render_context, one_pixel_uniform_borders_are_exact_lines) {
    canvas cv(20, 20);
    rect r{2, 2, 12, 10};
    float radii[4] = {0, 0, 0, 0};
    border_style b;
    for (int i = 0; i < 4; ++i)
        b.widths[i] = 1, b.colors[i] = argb_color{0xFF0000FFu};
    cv.context.draw_rounded_rect(&r, rgba8{0}, radii, &b);
    for (auto [x, y] : {std::pair{2, 2}, {11, 2}, {11, 9}, {2, 9}, {6, 2}, {2, 5}, {11, 5}, {6, 9}})
        EXPECT_EQ(cv.at(x, y), 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(cv.at(3, 3), white);
    EXPECT_EQ(cv.at(12, 2), white);
    EXPECT_EQ(cv.at(2, 10), white);
    // Only top and bottom: exactly two lines.
    canvas two(20, 20);
    b.colors[1] = b.colors[3] = argb_color{0};
    rect r2{2, 2, 12, 10};
    two.context.draw_rounded_rect(&r2, rgba8{0}, radii, &b);
    EXPECT_EQ(two.at(2, 2), 0xFF0000FFu);
    EXPECT_EQ(two.at(2, 5), white);
    EXPECT_EQ(two.at(11, 9), 0xFF0000FFu);
}

TEST(skia_render_context, sides_of_different_colours_are_drawn_in_their_own_wedges) {
    canvas cv(40, 40);
    rect r{4, 4, 36, 36};
    float radii[4] = {0, 0, 0, 0};
    border_style b;
    const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
    for (int i = 0; i < 4; ++i)
        b.widths[i] = 4, b.colors[i] = argb_color{colours[i]};
    cv.context.draw_rounded_rect(&r, rgba8{0}, radii, &b);
    EXPECT_EQ(cv.at(20, 5), colours[0]);
    EXPECT_EQ(cv.at(34, 20), colours[1]);
    EXPECT_EQ(cv.at(20, 34), colours[2]);
    EXPECT_EQ(cv.at(5, 20), colours[3]);
    EXPECT_EQ(cv.at(20, 20), white);
    EXPECT_EQ(cv.at(20, 8), white);
    // Near the top-right corner the top side owns the pixel above the diagonal.
    EXPECT_EQ(cv.at(33, 4), colours[0]);
    EXPECT_EQ(cv.at(35, 6), colours[1]);
}

TEST(skia_render_context, lines_polylines_and_polygons) {
    canvas cv(40, 40);
    vec2 a{2, 5.5}, b{20, 5.5};
    line_style style;
    style.color = rgba8{0xFF000000u};
    cv.context.draw_line(&a, &b, style);
    EXPECT_EQ(cv.at(10, 5), 0xFF000000u);
    EXPECT_EQ(cv.at(10, 4), white);
    EXPECT_EQ(cv.at(10, 6), white);

    const vec2 poly[] = {{2, 10}, {6, 14}, {9, 14}, {12, 11}};
    cv.context.draw_polyline(poly, 4, rgba8{0xFF0000FFu}, 1); // rgba8 red
    EXPECT_EQ(cv.at(2, 10), 0xFFFF0000u);
    EXPECT_EQ(cv.at(5, 13), 0xFFFF0000u);
    EXPECT_EQ(cv.at(6, 14), 0xFFFF0000u);
    EXPECT_EQ(cv.at(8, 14), 0xFFFF0000u);
    EXPECT_EQ(cv.at(11, 12), 0xFFFF0000u); // a diagonal: its end point is left out
    EXPECT_EQ(cv.at(12, 11), white);
    const vec2 skew[] = {{20, 20}, {23, 21}};
    canvas other(40, 40);
    other.context.draw_polyline(skew, 2, rgba8{0xFFFF0000u}, 1);
    EXPECT_EQ(other.pixels, std::vector<std::uint32_t>(1600, white));

    // A clockwise square with a 2-unit stroke that lies inside the outline.
    canvas p(40, 40);
    const vec2 square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    p.context.draw_polygon(square, 4, rgba8{0xFF00FF00u}, rgba8{0xFF0000FFu}, 2, 0, corner_kind::sharp);
    EXPECT_EQ(p.at(20, 20), 0xFF00FF00u);
    EXPECT_EQ(p.at(20, 10), 0xFFFF0000u);
    EXPECT_EQ(p.at(20, 11), 0xFFFF0000u);
    EXPECT_EQ(p.at(20, 9), white);
    EXPECT_EQ(p.at(29, 20), 0xFFFF0000u);
    EXPECT_EQ(p.at(30, 20), white);
    canvas too_few(8, 8);
    too_few.context.draw_polygon(square, 2, rgba8{0xFF00FF00u}, rgba8{0xFF0000FFu}, 2, 0, corner_kind::sharp);
    EXPECT_EQ(too_few.at(4, 4), white);
}

TEST(skia_render_context, gradients_interpolate_between_their_points_and_stay_in_their_rect) {
    canvas cv(40, 10);
    rect r{0, 0, 32, 8};
    vec2 p1{0, 0}, p2{32, 0};
    cv.context.draw_linear_gradient(&r, &p1, &p2, rgba8{0xFF000000u}, rgba8{0xFFFFFFFFu});
    EXPECT_LE(red(cv.at(0, 4)), 8);
    EXPECT_GE(red(cv.at(31, 4)), 247);
    EXPECT_NEAR(red(cv.at(16, 4)), 132, 6);
    EXPECT_EQ(cv.at(16, 9), white);
    // Points more than 32 units apart draw nothing here.
    canvas far(40, 10);
    rect r2{0, 0, 40, 8};
    vec2 q1{0, 0}, q2{40, 0};
    far.context.draw_linear_gradient(&r2, &q1, &q2, rgba8{0xFF000000u}, rgba8{0xFF000000u});
    EXPECT_EQ(far.at(2, 2), white);
}

TEST(skia_render_context, textures_are_tinted_and_drawn_with_opacity) {
    texture_cache& cache = global_texture_cache();
    std::vector<std::uint32_t> texels(16, 0xFFFFFFFFu);
    const std::uint32_t id = cache.create(4, 4, 4, false, texels.data());
    struct row {
        rgba8 color;
        std::uint32_t expected;
    } cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu}, // untinted, opaque
        {0xFF0000FFu, 0xFFFF0000u}, // tinted red
        {0x800000FFu, 0xFF800000u}, // tinted red at half opacity over black
    };
    for (const row& c : cases) {
        canvas cv(16, 16, 1.0, 0xFF000000u);
        rect r{2, 2, 10, 10};
        rect_style s{c.color, std::int32_t(id), false, {0, 0}, {4, 4}};
        cv.context.draw_rect(&r, s);
        EXPECT_NEAR(red(cv.at(5, 5)), red(c.expected), 1) << std::hex << c.color.value;
        EXPECT_NEAR(green(cv.at(5, 5)), green(c.expected), 1) << std::hex << c.color.value;
        EXPECT_EQ(cv.at(1, 5), 0xFF000000u);
        EXPECT_EQ(cv.at(10, 5), 0xFF000000u);
    }
    cache.release(id);
}

TEST(skia_render_context, checkerboard_cells_are_cut_at_the_edges) {
    canvas cv(20, 20);
    rect r{0, 0, 10, 10};
    cv.context.draw_checkerboard(&r, rgba8{0xFF000000u}, rgba8{0xFFFF0000u}, 4); // back: rgba8 blue
    EXPECT_EQ(cv.at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(cv.at(5, 1), 0xFF000000u);
    EXPECT_EQ(cv.at(9, 9), 0xFF0000FFu);
    EXPECT_EQ(cv.at(10, 9), white);
}

class raster_text : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        install_raster_renderer();
    }
};

struct ink {
    int pixels = 0;
    int coloured = 0; // channels that differ within a pixel: sub-pixel coverage
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

ink measure(const canvas& cv) {
    ink k;
    for (int y = 0; y < cv.height; ++y)
        for (int x = 0; x < cv.width; ++x) {
            const std::uint32_t p = cv.at(x, y);
            if (p == white)
                continue;
            ++k.pixels;
            if (red(p) != green(p) || green(p) != blue(p))
                ++k.coloured;
            k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x), k.y0 = std::min(k.y0, y),
            k.y1 = std::max(k.y1, y);
        }
    return k;
}

TEST_F(raster_text, text_is_drawn_in_grey_and_sub_pixel_modes_at_each_scale) {
    for (theme_font_options mode : {font_option::gray_antialias, font_option::subpixel_antialias}) {
        px_font* font = px_get_font("DejaVu Sans", 12, font_option::directwrite | mode);
        for (double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " scale " + std::to_string(scale));
            canvas cv(200, 60, scale);
            cv.context.draw_text(font, {4, 4}, rgba8{0xFF000000u}, substring("Hamburg"), false);
            const ink k = measure(cv);
            ASSERT_GT(k.pixels, 20);
            // The text starts near the pen and its height follows the scale.
            EXPECT_NEAR(k.x0, 4 * scale, 2 * scale);
            EXPECT_GE(k.y0, int(4 * scale));
            EXPECT_NEAR(k.y1 - k.y0, 12 * scale, 4 * scale);
            if (mode == font_option::gray_antialias) {
                EXPECT_EQ(k.coloured, 0);
            }
        }
    }
}

TEST_F(raster_text, glyphs_are_blended_by_the_glyph_cache_not_the_canvas) {
    px_font* font = px_get_font("DejaVu Sans", 13, font_option::directwrite);
    fx_layout* run = font->font->shape_utf8("Kraft", 5);
    canvas through_context(120, 40);
    through_context.context.draw_glyphs(font, {3.5, 2}, rgba8{0x800000FFu}, run, false);
    // The same run blended straight into a bare buffer, with no canvas anywhere.
    std::vector<std::uint32_t> bare(120u * 40u, white);
    raster_glyph_cache_for(*font, 1.0)
        .draw_run(run, rgba8{0x800000FFu}, 3.5, 2, {0, 0, 120, 40}, pixel_access{bare.data(), 120, 40, 120},
                  0, false);
    EXPECT_EQ(through_context.pixels, bare);
    EXPECT_GT(measure(through_context).pixels, 20);
    fx_layout_free(run);
}

TEST_F(raster_text, glyphs_stay_inside_the_clip_and_fade_towards_the_right) {
    px_font* font = px_get_font("DejaVu Sans", 13, font_option::directwrite);
    fx_layout* run = font->font->shape_utf8("MMMMMMMM", 8);
    canvas clipped(200, 40);
    clipped.context.draw_glyphs_clipped(font, {2, 2}, rgba8{0xFF000000u}, run, false, 20, 40);
    const ink k = measure(clipped);
    EXPECT_GE(k.x0, 20);
    EXPECT_LT(k.x1, 40);
    EXPECT_EQ(clipped.context.get_clip().x1, 200);

    canvas plain(200, 40), faded(200, 40);
    plain.context.draw_glyphs(font, {2, 2}, rgba8{0xFF000000u}, run, false);
    faded.context.draw_glyphs_faded(font, {2, 2}, rgba8{0xFF000000u}, run, false, 10, 110);
    const ink f = measure(faded);
    EXPECT_LT(f.x1, 10 + 2 + 64); // the band is at most 64 pixels and nothing shows past it
    // Inside the band the text is lighter than the plain run.
    int darker = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 13; x < 70; ++x)
            darker += red(faded.at(x, y)) > red(plain.at(x, y));
    EXPECT_GT(darker, 10);
    fx_layout_free(run);
}

TEST_F(raster_text, tiny_text_is_drawn_within_its_line_height) {
    px_font* font = px_get_font("DejaVu Sans", 13, font_option::directwrite);
    canvas cv(100, 20, 0.3);
    cv.context.draw_text(font, {10, 10}, rgba8{0xFF000000u}, substring("Hamburg"), false);
    const ink k = measure(cv);
    ASSERT_GT(k.pixels, 3);
    const int g = std::clamp(int(font->font->metrics().line_height * 0.3), 2, 6);
    EXPECT_GE(k.y0, 3);
    EXPECT_LT(k.y1, 3 + g);
}

TEST(raster_glyph_cache, half_pixel_pens_take_the_middle_variant) {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    install_raster_renderer();
    px_font* font = px_get_font("DejaVu Sans", 20, font_option::directwrite);
    raster_glyph_cache& cache = raster_glyph_cache_for(*font, 1.0);
    fx_layout* run = font->font->shape_utf8("l", 1);
    const raster_glyph_entry& entry = cache.glyph(run->glyphs()[0].glyph, 0, false);
    const glyph_variant& v = entry.variants[3];
    ASSERT_NE(v.pixels, nullptr);
    std::vector<std::uint32_t> bare(64u * 64u, 0xFF000000u);
    cache.draw_run(run, rgba8{0xFFFFFFFFu}, 10.5, 20, {0, 0, 64, 64}, pixel_access{bare.data(), 64, 64, 64},
                   0, false);
    // Every written pixel lies in variant 3's box placed from pixel 10.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (bare[std::size_t(y) * 64 + x] != 0xFF000000u) {
                EXPECT_GE(x, 10 + v.left);
                EXPECT_LT(x, 10 + v.left + v.width);
                EXPECT_GE(y, 20 + v.top);
                EXPECT_LT(y, 20 + v.top + v.height);
            }
    const std::size_t rasterised = cache.rasterised();
    cache.draw_run(run, rgba8{0xFFFFFFFFu}, 11.2, 20, {0, 0, 64, 64}, pixel_access{bare.data(), 64, 64, 64},
                   0, false);
    EXPECT_EQ(cache.rasterised(), rasterised);
    fx_layout_free(run);
}

} // namespace
