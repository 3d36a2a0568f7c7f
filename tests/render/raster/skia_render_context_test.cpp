// The raster context: pixels that follow from its geometry and blending rules, the direct-write fast
// paths, text through the glyph caches, and the transform/clip contract shared by every context.
#include "render/raster/skia_render_context.h"

#include "platform/font/font_lookup.h"
#include "render/raster/glyph_cache.h"
#include "render/raster/pixel_routines.h"
#include "render/support/recording_render_context.h"
#include "render/support/solid_style.h"
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "support/temp_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using test_support::solid;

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

    // Without a border record the same fill is drawn and nothing else.
    canvas bare(40, 40);
    rect r2{10, 10.5, 30, 30};
    float radii2[4] = {6, 6, 0, 0};
    bare.context.draw_rounded_rect(&r2, rgba8{0xFF000000u}, radii2, nullptr);
    EXPECT_EQ(bare.pixels, cv.pixels);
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

line_style stippled(float on, float off, float width = 2) {
    line_style style;
    style.color = rgba8{0xFF000000u};
    style.width = width;
    style.kind = line_kind::stippled;
    style.stipple_on = on;
    style.stipple_off = off;
    return style;
}

TEST(skia_render_context, stipples_are_measured_in_line_widths_from_the_phase) {
    // Width 2 and 2 + 2 widths: 4 pixels on, 4 off. The phase is 5 (the start's y), so the first
    // dash begins 3 pixels in: pixels 3..6 and 11..14 are drawn, 0..2 and 7..10 are not.
    const int on[] = {3, 6, 11, 14}, off[] = {0, 2, 7, 10, 15};
    canvas line(24, 10);
    vec2 a{0, 5}, b{20, 5};
    line.context.draw_line(&a, &b, stippled(2, 2));
    // A Bézier with its control points on the same line takes the same dashes (phase in pixels).
    canvas curve(24, 10);
    vec2 c0{0, 5}, c1{5, 5}, c2{10, 5}, c3{20, 5};
    curve.context.draw_bezier(&c0, &c1, &c2, &c3, stippled(2, 2));
    for (const canvas* cv : {&line, &curve}) {
        for (int x : on)
            EXPECT_EQ(cv->at(x, 4), 0xFF000000u) << x;
        for (int x : off)
            EXPECT_EQ(cv->at(x, 5), white) << x;
    }
}

TEST(skia_render_context, beziers_follow_their_control_points) {
    canvas cv(30, 30);
    vec2 p0{2, 2}, p1{2, 26}, p2{26, 26}, p3{26, 2};
    line_style style;
    style.color = rgba8{0xFF000000u};
    style.width = 2;
    cv.context.draw_bezier(&p0, &p1, &p2, &p3, style);
    // At t = 1/2 the curve passes (14, 20); the middle of the box stays empty.
    EXPECT_LT(red(cv.at(14, 19)) + red(cv.at(14, 20)), 2 * 255 - 200);
    EXPECT_EQ(cv.at(14, 12), white);
    EXPECT_EQ(cv.at(14, 24), white);
}

TEST(skia_render_context, a_stipple_cairo_would_refuse_draws_solid_and_spoils_nothing_after_it) {
    const float nan = std::nanf("");
    const struct { float on, off; } cases[] = {{0, 0}, {-1, 2}, {2, -1}, {nan, 1}, {1, INFINITY}};
    for (const auto& c : cases) {
        canvas cv(40, 30);
        vec2 a{0, 5}, b{30, 5};
        cv.context.draw_line(&a, &b, stippled(c.on, c.off));
        vec2 c0{0, 10}, c1{10, 10}, c2{20, 10}, c3{30, 10};
        cv.context.draw_bezier(&c0, &c1, &c2, &c3, stippled(c.on, c.off));
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(cv.at(x, 4), 0xFF000000u) << c.on << " " << c.off << " at " << x;
            EXPECT_EQ(cv.at(x, 9), 0xFF000000u) << c.on << " " << c.off << " at " << x;
        }
        // Shapes drawn through the canvas afterwards still show.
        rect r{2.5, 20, 10, 28};
        cv.context.draw_rect(&r, solid(rgba8{0xFF0000FFu}));
        const vec2 triangle[] = {{20, 20}, {36, 20}, {36, 28}};
        cv.context.draw_polygon(triangle, 3, rgba8{0xFFFF0000u}, rgba8{0xFFFF0000u}, 0, 0,
                                corner_kind::sharp);
        EXPECT_EQ(cv.at(5, 24), 0xFFFF0000u) << c.on << " " << c.off;
        EXPECT_EQ(cv.at(34, 22), 0xFF0000FFu) << c.on << " " << c.off;
    }
}

TEST(skia_render_context, translucent_polygons_blend_fill_and_border_as_single_passes) {
    // Fill and border red at alpha 128 over white, border 4 wide inside the outline. The fill and
    // the border's inner half are covered once by the stroke-and-fill pass, then once by the border:
    // 0x7f after one pass, 0x3f after two, never three.
    canvas cv(40, 40);
    const vec2 square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    const rgba8 half_red{0x800000FFu};
    cv.context.draw_polygon(square, 4, half_red, half_red, 4, 0, corner_kind::sharp);
    const struct {
        int x, y, green;
    } cases[] = {{20, 20, 0x7F}, {13, 20, 0x3F}, {11, 20, 0x3F}, {20, 28, 0x3F}, {9, 20, 0xFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(red(cv.at(c.x, c.y)), 0xFF) << c.x << "," << c.y;
        EXPECT_NEAR(green(cv.at(c.x, c.y)), c.green, 1) << c.x << "," << c.y;
        EXPECT_NEAR(blue(cv.at(c.x, c.y)), c.green, 1) << c.x << "," << c.y;
    }
    // One colour, opaque: a single pass covering the whole outline.
    canvas opaque(40, 40);
    opaque.context.draw_polygon(square, 4, rgba8{0xFF0000FFu}, rgba8{0xFF0000FFu}, 4, 0, corner_kind::sharp);
    EXPECT_EQ(opaque.at(10, 20), 0xFFFF0000u);
    EXPECT_EQ(opaque.at(20, 20), 0xFFFF0000u);
}

TEST(skia_render_context, squiggles_zigzag_by_their_width_and_stop_at_1024_points) {
    line_style style;
    style.color = rgba8{0xFF000000u};
    style.kind = line_kind::squiggle;
    style.width = 3; // step 2: (0, 9) (2, 11) (4, 9) (6, 11), end points left out
    canvas small(12, 14);
    vec2 a{0, 10}, b{8, 10};
    small.context.draw_line(&a, &b, style);
    for (const auto& p : {std::pair{0, 9}, {1, 10}, {2, 11}, {3, 10}, {4, 9}, {5, 10}})
        EXPECT_EQ(small.at(p.first, p.second), 0xFF000000u) << p.first << "," << p.second;
    EXPECT_EQ(small.at(6, 11), white);
    EXPECT_EQ(small.at(1, 9), white);

    // Width 1 has step 0: without the limit the point list would never end. Its 1024 points sit on
    // one spot but the last, which moves to the end: one straight line.
    style.width = 1;
    canvas flat(40, 10);
    vec2 c{2, 5}, d{30, 5};
    flat.context.draw_line(&c, &d, style);
    EXPECT_EQ(flat.at(2, 5), 0xFF000000u);
    EXPECT_EQ(flat.at(29, 5), 0xFF000000u);
    EXPECT_EQ(flat.at(30, 5), white);

    // Width 2 (step 1) over 1,090 pixels: the 1024th point becomes (end, y of the 1023rd), so the
    // zigzag runs to x 1022 and a flat segment finishes the line.
    style.width = 2;
    canvas longer(1100, 14);
    vec2 e{0, 10}, f{1090, 10};
    longer.context.draw_line(&e, &f, style);
    EXPECT_EQ(longer.at(1021, 10), 0xFF000000u);
    EXPECT_EQ(longer.at(1060, 9), 0xFF000000u);
    EXPECT_EQ(longer.at(1089, 9), 0xFF000000u);
    EXPECT_EQ(longer.at(1060, 10), white);
    EXPECT_EQ(longer.at(1090, 9), white);
}

TEST(skia_render_context, repeated_textures_tile_from_the_destination_corner) {
    texture_cache& cache = global_texture_cache();
    // Pixel words as the cache stores them (0xAARRGGBB).
    const std::vector<std::uint32_t> texels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
    const std::uint32_t id = cache.create(2, 2, 2, false, texels.data());
    canvas cv(12, 12);
    rect r{1, 1, 8, 8};
    cv.context.draw_rect(&r, rect_style{rgba8{0xFFFFFFFFu}, std::int32_t(id), true, {0, 0}, {2, 2}});
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(cv.at(x, y), texels[((y - 1) % 2) * 2 + (x - 1) % 2]) << x << "," << y;
    EXPECT_EQ(cv.at(8, 4), white);
    EXPECT_EQ(cv.at(0, 4), white);
    cache.release(id);
}

TEST(skia_render_context, the_2x_image_is_chosen_at_scale_2_with_a_doubled_source_rect) {
    // The 1x image is red; the 2x image is blue in its left half and green in its right half. The
    // source rectangle (1, 0)-(2, 1) is the right half at 2x once doubled, the left half if not.
    test_support::temp_dir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    write("icon.png", test_support::png_of(2, 2, [](unsigned, unsigned) { return 0xFFFF0000u; }));
    write("icon@2x.png",
          test_support::png_of(4, 4, [](unsigned x, unsigned) { return x < 2 ? 0xFF0000FFu : 0xFF00FF00u; }));
    test_support::stepping_reader reader;
    texture_cache cache;
    cache.set_url_reader(reader.function());
    const std::uint32_t id = cache.load(dir / "icon.png", nullptr, nullptr);
    reader.run();
    const struct {
        double scale;
        std::uint32_t expected;
    } cases[] = {{2.0, 0xFF00FF00u}, {1.01, 0xFFFF0000u}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> pixels(16 * 16, white);
        skia_render_context context(&cache, pixel_access{pixels.data(), 16, 16, 16}, {0, 0, 16, 16}, 0,
                                    c.scale);
        rect r{0, 0, 4, 4};
        context.draw_rect(&r, rect_style{rgba8{0xFFFFFFFFu}, std::int32_t(id), false, {1, 0}, {2, 1}});
        EXPECT_EQ(pixels[2 * 16 + 2], c.expected) << c.scale;
    }
    cache.release(id);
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
    const fx_layout_ptr run = font->font->shape_utf8("Kraft", 5);
    canvas through_context(120, 40);
    through_context.context.draw_glyphs(font, {3.5, 2}, rgba8{0x800000FFu}, run.get(), false);
    // The same run blended straight into a bare buffer, with no canvas anywhere.
    std::vector<std::uint32_t> bare(120u * 40u, white);
    raster_glyph_cache_for(*font, 1.0)
        .draw_run(run.get(), rgba8{0x800000FFu}, 3.5, 2, {0, 0, 120, 40},
                  pixel_access{bare.data(), 120, 40, 120}, 0, false);
    EXPECT_EQ(through_context.pixels, bare);
    EXPECT_GT(measure(through_context).pixels, 20);
}

TEST_F(raster_text, glyphs_stay_inside_the_clip_and_fade_towards_the_right) {
    px_font* font = px_get_font("DejaVu Sans", 13, font_option::directwrite);
    const fx_layout_ptr run = font->font->shape_utf8("MMMMMMMM", 8);
    canvas clipped(200, 40);
    clipped.context.draw_glyphs_clipped(font, {2, 2}, rgba8{0xFF000000u}, run.get(), false, 20, 40);
    const ink k = measure(clipped);
    EXPECT_GE(k.x0, 20);
    EXPECT_LT(k.x1, 40);
    EXPECT_EQ(clipped.context.get_clip().x1, 200);

    canvas plain(200, 40), faded(200, 40);
    plain.context.draw_glyphs(font, {2, 2}, rgba8{0xFF000000u}, run.get(), false);
    faded.context.draw_glyphs_faded(font, {2, 2}, rgba8{0xFF000000u}, run.get(), false, 10, 110);
    const ink f = measure(faded);
    EXPECT_LT(f.x1, 10 + 2 + 64); // the band is at most 64 pixels and nothing shows past it
    // Inside the band the text is lighter than the plain run.
    int darker = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 13; x < 70; ++x)
            darker += red(faded.at(x, y)) > red(plain.at(x, y));
    EXPECT_GT(darker, 10);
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
    const fx_layout_ptr run = font->font->shape_utf8("l", 1);
    const raster_glyph_entry& entry = cache.glyph(run->glyphs()[0].glyph, 0, false);
    const glyph_variant& v = entry.variants[3];
    ASSERT_NE(v.pixels, nullptr);
    std::vector<std::uint32_t> bare(64u * 64u, 0xFF000000u);
    cache.draw_run(run.get(), rgba8{0xFFFFFFFFu}, 10.5, 20, {0, 0, 64, 64},
                   pixel_access{bare.data(), 64, 64, 64}, 0, false);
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
    cache.draw_run(run.get(), rgba8{0xFFFFFFFFu}, 11.2, 20, {0, 0, 64, 64},
                   pixel_access{bare.data(), 64, 64, 64}, 0, false);
    EXPECT_EQ(cache.rasterised(), rasterised);
}

} // namespace
