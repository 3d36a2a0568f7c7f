// The OpenGL render context against the raster one: one table of scenes at three scales within a
// stated tolerance, the differences the two renderers are known to have, and the context's own rules
// for clips, culling, radii, checkerboards, polygons, line placement and the save stack.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "gl_scene.h"
#include "platform/font/font_lookup.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_triangulate.h"
#include "render/support/recording_render_context.h"
#include "render/support/solid_style.h"
#include "render/support/texture_files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace gl_context_tests {

using test_support::gl_scene_suite;
using test_support::image;
using test_support::solid;

// An rgba8 keeps red in its lowest byte, while the images read back in this file keep it in bits
// 16 to 23. Drawing `red` (0xFF0000FF) is therefore expected as 0xFFFF0000 in a pixel, and drawing
// `blue` as 0xFF0000FF.
constexpr rgba8 white{0xFFFFFFFFu};
constexpr rgba8 red{0xFF0000FFu};
constexpr rgba8 blue{0xFFFF0000u};
constexpr rgba8 green{0xFF00A000u};
constexpr rgba8 black{0xFF000000u};

// A 16 x 16 texture of four coloured quadrants (straight alpha), made once.
uint32_t quadrant_texture() {
    // The function-local static runs the upload on the first call only; later calls return the
    // same id, so the scenes share one texture.
    static const uint32_t id = [] {
        std::vector<uint32_t> pixels(256);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y) * 16 + x] =
                    y < 8 ? (x < 8 ? 0xFFFF0000u : 0xFF00C000u) : (x < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
        return px_create_texture(16, 16, 16, true, pixels.data());
    }();
    return id;
}

// A platform font that reports one glyph as a colour glyph, so that suppression can be seen without
// a colour font installed.
class one_colour_glyph_font : public fx_font {
public:
    // Takes ownership of the real font. Shaping, metrics and rasterizing are forwarded to it, so
    // the wrapped font differs only in the two answers given here about colour glyphs and dark
    // text.
    explicit one_colour_glyph_font(std::unique_ptr<fx_font> inner) : inner_(std::move(inner)) {}
    theme_font_options flags() const override { return inner_->flags(); }
    fx_metrics metrics() const override { return inner_->metrics(); }
    fx_layout_ptr shape_utf32(const char32_t* p, size_t n) override { return inner_->shape_utf32(p, n); }
    fx_layout_ptr shape_utf8(const char* p, size_t n) override { return inner_->shape_utf8(p, n); }
    void glyph_box(uint32_t g, float s, vec2& o, vec2& z) override { inner_->glyph_box(g, s, o, z); }
    void rasterize_glyph(uint32_t g, vec2 p, float s, const pixel_access& t, rgba8 c, uint32_t i) override {
        inner_->rasterize_glyph(g, p, s, t, c, i);
    }
    bool is_color_glyph(uint32_t g) override { return g == colour_glyph; }
    bool needs_dark_text_variant(const fx_glyph*, rgba8, float) override { return false; }
    const gamma_table_pair* gamma_tables() const override { return inner_->gamma_tables(); }
    // TrueType glyph ids fit in 16 bits, so this starting value matches no real glyph until a
    // caller picks one.
    uint32_t colour_glyph = 0xFFFFFFFEu;

private:
    std::unique_ptr<fx_font> inner_;
};

px_font* dejavu(theme_font_options mode, float size = 14) {
    return px_get_font("DejaVu Sans", size, font_option::directwrite | mode);
}

// Built on the first call and kept for the whole run, so the returned reference stays valid and
// the font is wrapped once.
px_font& colour_glyph_font() {
    static px_font record;
    if (!record.font) {
        auto font = std::make_unique<one_colour_glyph_font>(create_direct_write_font(
            "DejaVu Sans", 14, font_option::directwrite | font_option::gray_antialias));
        // Glyph ids belong to the font, so the id of "o" is found by shaping the letter rather
        // than written down. It has to be stored before the font is moved into the record, which
        // leaves the local pointer null.
        const fx_layout_ptr o = font->shape_utf8("o", 1);
        font->colour_glyph = o->glyphs()[0].glyph;
        record.name = "DejaVu Sans";
        record.size = 14;
        record.font = std::move(font);
    }
    return record;
}

// Gives the drawing an opaque white ground, which blank() and the check that a scene drew
// something both compare against. The 200 units cover the largest image these tests make with it.
void background(px_render_context& c) {
    rect r{0, 0, 200, 200};
    c.draw_rect(&r, solid(white));
}

// The source corners are in texture pixels, so (0, 0) to (16, 16) takes the whole quadrant
// texture.
rect_style textured(rgba8 tint, bool repeat, vec2 min, vec2 max) {
    rect_style s;
    s.color = tint;
    s.texture = int32_t(quadrant_texture());
    s.repeat = repeat;
    s.source_min = min;
    s.source_max = max;
    return s;
}

struct scene {
    const char* name;
    test_support::scene_function draw;
};

// A scene draws in layout units and has to fit 120 x 80, the size the comparison multiplies by its
// scale. It must also leave at least one pixel that is not white, or the comparison fails.
const std::vector<scene>& scenes() {
    static const std::vector<scene> table = {
        {"plain texture",
         [](px_render_context& c) {
             rect r{10, 10, 42, 42};
             c.draw_rect(&r, textured(white, false, {0, 0}, {16, 16}));
         }},
        {"tinted texture",
         [](px_render_context& c) {
             rect r{10, 10, 42, 42};
             // In rgba8 order the tint is red 0x80, green and blue 0xFF and alpha 0x80, so the
             // scene compares a colour tint and partial alpha at once.
             c.draw_rect(&r, textured(rgba8{0x80FFFF80u}, false, {0, 0}, {16, 16}));
         }},
        {"repeated texture",
         [](px_render_context& c) {
             // The rectangle is 48 x 32, larger than the 16 x 16 source in both directions, so
             // repetition shows along both axes.
             rect r{10, 10, 58, 42};
             c.draw_rect(&r, textured(white, true, {0, 0}, {16, 16}));
         }},
        {"rounded and bordered rectangles",
         [](px_render_context& c) {
             rect a{8, 8, 58, 48};
             float radii[4] = {8, 8, 8, 8};
             border_style none;
             c.draw_rounded_rect(&a, green, radii, &none);
             rect b{66, 8, 116, 48};
             float square[4] = {0, 0, 0, 0};
             border_style border;
             // An argb_color keeps red in bits 16 to 23, the reverse of rgba8: 0xFFFF0000 is red
             // here but blue in the constants above.
             const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
             for (int i = 0; i < 4; ++i)
                 border.widths[i] = 3, border.colors[i] = argb_color{colours[i]};
             c.draw_rounded_rect(&b, rgba8{0xFFE0E0E0u}, square, &border);
             // Rounded corners are paired with one border colour on all sides, and differing side
             // colours with the square corners above, so each case is compared apart from the
             // other.
             rect d{8, 54, 116, 76};
             float round[4] = {6, 6, 6, 6};
             border_style thin;
             for (int i = 0; i < 4; ++i)
                 thin.widths[i] = 2, thin.colors[i] = argb_color{0xFF2040C0u};
             c.draw_rounded_rect(&d, rgba8{0xFFF0F0F0u}, round, &thin);
         }},
        {"grey text",
         [](px_render_context& c) {
             c.draw_text(dejavu(font_option::gray_antialias), {6, 10}, black, substring("Grey text 123"),
                         false);
         }},
        {"LCD text",
         [](px_render_context& c) {
             c.draw_text(dejavu(font_option::subpixel_antialias), {6, 10}, rgba8{0xFF602010u},
                         substring("LCD text gy"), false);
         }},
        {"colour glyph suppressed",
         [](px_render_context& c) {
             // The two "o" glyphs are the ones this font reports as colour glyphs. This is the one
             // text scene that passes true as the last argument.
             c.draw_text(&colour_glyph_font(), {6, 10}, black, substring("foo bar"), true);
         }},
        {"clipped text",
         [](px_render_context& c) {
             // The run is held in a local because draw_glyphs_clipped gets only the raw pointer.
             // The length of 11 counts the bytes of the string without its terminator.
             const fx_layout_ptr run =
                 dejavu(font_option::gray_antialias)->font->shape_utf8("Clipped run", 11);
             c.draw_glyphs_clipped(dejavu(font_option::gray_antialias), {6, 20}, black, run.get(), false, 20,
                                   60);
         }},
        {"small text",
         [](px_render_context& c) {
             // This scale combines with the one the context was made with, so the size 14 font is
             // drawn at 7 pixels at outer scale 1 and at 14 at outer scale 2.
             c.scale(0.5, 0.5);
             c.draw_text(dejavu(font_option::gray_antialias), {10, 20}, black,
                         substring("Small text overview"), false);
         }},
        {"solid lines",
         [](px_render_context& c) {
             // With its centre at y 10.5 a line one unit wide fills pixel row 10 exactly at scale
             // 1, and the three-unit line at x 10.5 fills columns 9 to 11. At 1.5 the edges no
             // longer all meet pixel borders.
             vec2 a{10, 10.5}, b{110, 10.5};
             c.draw_line(&a, &b, {black, 1});
             vec2 d{10.5, 20}, e{10.5, 70};
             c.draw_line(&d, &e, {red, 3});
         }},
        {"stippled line",
         [](px_render_context& c) {
             vec2 a{10, 20.5}, b{110, 20.5};
             line_style s{blue, 1};
             s.kind = line_kind::stippled;
             c.draw_line(&a, &b, s);
         }},
        {"squiggle line",
         [](px_render_context& c) {
             vec2 a{10, 30}, b{110, 30};
             line_style s{red, 3};
             s.kind = line_kind::squiggle;
             c.draw_line(&a, &b, s);
         }},
        {"bezier",
         [](px_render_context& c) {
             vec2 p0{10, 60}, p1{40, 0}, p2{80, 120}, p3{110, 20};
             line_style s{blue, 2};
             s.antialias = true;
             c.draw_bezier(&p0, &p1, &p2, &p3, s);
         }},
        {"polygons of each corner kind",
         [](px_render_context& c) {
             for (int kind = 0; kind < 3; ++kind) {
                 // The shapes start at x 6, 44 and 82 and are 32 wide, so the last one ends at
                 // 114, inside the 120 units of a scene.
                 const double x = 6 + kind * 38;
                 // Clockwise on screen.
                 const vec2 points[4] = {{x, 10}, {x + 32, 10}, {x + 32, 60}, {x, 60}};
                 c.draw_polygon(points, 4, rgba8{0xFFA0D0F0u}, rgba8{0xFF103070u}, 2, 8, corner_kind(kind));
             }
         }},
        {"short gradient",
         [](px_render_context& c) {
             rect r{10, 10, 110, 30};
             // The end points are 20 units apart. Beyond 32 units the raster context draws no
             // gradient, so a longer one cannot be in this table and is tested with the known
             // differences instead.
             vec2 p1{10, 10}, p2{10, 30};
             c.draw_linear_gradient(&r, &p1, &p2, red, blue);
         }},
        {"nested clips and saves",
         [](px_render_context& c) {
             c.save(false);
             c.clip_rect({10, 10, 90, 60});
             c.translate(5, 5);
             c.save(false);
             // Red is drawn under both clips, and blue under the outer one alone, because the
             // first restore has dropped the inner clip.
             c.clip_rect({20, 0, 60, 40});
             rect big{0, 0, 120, 80};
             c.draw_rect(&big, solid(red));
             c.restore();
             rect band{0, 40, 120, 50};
             c.draw_rect(&band, solid(blue));
             c.restore();
             // This band starts at y 70, below the outer clip's end at 60, so green appears only
             // if the second restore has brought back the original clip.
             rect outside{0, 70, 40, 80};
             c.draw_rect(&outside, solid(green));
         }},
    };
    return table;
}

class gl_render_context_test : public gl_scene_suite {};

TEST_F(gl_render_context_test, draws_every_scene_as_the_raster_context_does_at_three_scales) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        // Sizes are rounded up so that the scaled scene still fits: scale 1.5 gives 180 x 120
        // pixels.
        const int w = int(std::ceil(120 * scale)), h = int(std::ceil(80 * scale));
        for (const scene& s : scenes()) {
            SCOPED_TRACE(std::string(s.name) + " at scale " + std::to_string(scale));
            const auto draw = [&](px_render_context& c) {
                background(c);
                s.draw(c);
            };
            const image on_gl = gl_image(w, h, scale, draw);
            const image on_raster = raster_image(w, h, scale, draw);
            const test_support::image_difference d = test_support::compare_images(on_gl, on_raster);
            EXPECT_TRUE(d.within({})) << d.describe();
            // Without this check two contexts that both drew nothing would agree and pass.
            EXPECT_TRUE(std::any_of(on_gl.pixels.begin(), on_gl.pixels.end(), [](uint32_t p) {
                return p != 0xFFFFFFFFu;
            })) << "the scene drew something";
        }
    }
}

bool same_rect(pixel_rect a, pixel_rect b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Whether the pixel is (nearly) the white background.
bool blank(uint32_t p) {
    // Allows up to 8 on a channel, so a faint trace of antialiasing still counts as background.
    return test_support::channel_difference(p, 0xFFFFFFFFu) <= 8;
}

TEST_F(gl_render_context_test, differs_from_the_raster_context_where_the_renderers_are_known_to_differ) {
    // Checkerboard: GL cells are pixels as given, counted from the bottom-left corner with the back
    // colour on odd cells; raster cells are layout units from the top-left with the back colour on
    // even cells.
    const auto board = [](px_render_context& c) {
        background(c);
        rect r{0, 0, 32, 32};
        c.draw_checkerboard(&r, red, blue, 8);
    };
    // At scale 2 the board fills the 64 x 64 image. Row 60 is the fourth from the bottom, so (3,
    // 60) lies in GL cell (0, 0) and (11, 60) in cell (1, 0). In the raster image a cell of 8
    // units is 16 pixels, so x 11 is still in the first cell and x 19 in the second.
    const image gl_board = gl_image(64, 64, 2, board), raster_board = raster_image(64, 64, 2, board);
    EXPECT_EQ(gl_board.at(3, 60), 0xFFFF0000u) << "bottom-left GL cell: front";
    EXPECT_EQ(gl_board.at(11, 60), 0xFF0000FFu) << "next GL cell, 8 pixels on: back";
    EXPECT_EQ(raster_board.at(3, 3), 0xFF0000FFu) << "top-left raster cell: back";
    EXPECT_EQ(raster_board.at(11, 3), 0xFF0000FFu) << "raster cells are 16 pixels at scale 2";
    EXPECT_EQ(raster_board.at(19, 3), 0xFFFF0000u);

    // A gradient between points more than 32 units apart: only GL draws it.
    const auto long_gradient = [](px_render_context& c) {
        background(c);
        rect r{0, 0, 60, 10};
        // The points are 50 units apart, past the limit of 32. Pixel (5, 5) lies about a tenth of
        // the way along, so a drawn gradient is plainly not white there.
        vec2 a{0, 0}, b{50, 0};
        c.draw_linear_gradient(&r, &a, &b, red, blue);
    };
    EXPECT_FALSE(blank(gl_image(60, 10, 1, long_gradient).at(5, 5)));
    EXPECT_TRUE(blank(raster_image(60, 10, 1, long_gradient).at(5, 5)));

    // Polylines: GL builds a mitred strip of the full width around the points.
    const auto polyline = [](px_render_context& c) {
        background(c);
        // The horizontal part is 4 wide around y 10 and so covers rows 8 to 11, leaving 6 and 13
        // white. Pixel (31, 8) lies right of the last horizontal point and above the first
        // vertical one, in the square that only a joined corner fills.
        const vec2 points[3] = {{5, 10}, {30, 10}, {30, 30}};
        c.draw_polyline(points, 3, black, 4);
    };
    const image gl_polyline = gl_image(40, 40, 1, polyline);
    for (const int y : {8, 9, 10, 11})
        EXPECT_FALSE(blank(gl_polyline.at(15, y))) << y;
    EXPECT_TRUE(blank(gl_polyline.at(15, 6)) && blank(gl_polyline.at(15, 13)));
    EXPECT_FALSE(blank(gl_polyline.at(31, 8))) << "the mitred corner is filled";

    // Strokes: the inner ring is offset along the left normals of the reversed outline, inside for
    // points listed clockwise on screen and outside for anticlockwise ones; the strip faces forward
    // either way (the offset side turns with the winding), so the anticlockwise stroke is drawn
    // around the outside of the shape rather than culled.
    const auto stroked = [](bool clockwise) {
        return [clockwise](px_render_context& c) {
            background(c);
            // Both arrays describe the same square from 10 to 40, with only the order changed. A
            // stroke 3 wide covers x 10 to 13 when it lies inside and 7 to 10 when outside, so
            // columns 11 and 8 tell the two apart.
            const vec2 cw[4] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
            const vec2 acw[4] = {{10, 10}, {10, 40}, {40, 40}, {40, 10}};
            // The fill is white like the background, so blank() holds wherever the stroke is
            // missing, inside the shape as well as outside.
            c.draw_polygon(clockwise ? cw : acw, 4, white, red, 3, 0, corner_kind::sharp);
        };
    };
    const image gl_cw = gl_image(50, 50, 1, stroked(true)), gl_acw = gl_image(50, 50, 1, stroked(false));
    EXPECT_EQ(gl_cw.at(11, 25), 0xFFFF0000u) << "clockwise: stroke inside";
    EXPECT_TRUE(blank(gl_cw.at(8, 25)));
    EXPECT_EQ(gl_acw.at(8, 25), 0xFFFF0000u) << "anticlockwise: stroke outside";
    EXPECT_TRUE(blank(gl_acw.at(11, 25)));
    const image raster_cw = raster_image(50, 50, 1, stroked(true));
    EXPECT_FALSE(blank(raster_cw.at(11, 25))) << "raster strokes the clockwise outline inside too";

    // The fade band: GL fades the glyphs out completely by the band's end.
    const auto faded = [](px_render_context& c) {
        background(c);
        px_font* font = dejavu(font_option::gray_antialias);
        // Twelve capital Ms at size 14 reach well past x 60, so finding no ink beyond the band is
        // due to the fade and not to the text ending.
        const fx_layout_ptr run = font->font->shape_utf8("MMMMMMMMMMMM", 12);
        c.draw_glyphs_faded(font, {0, 4}, black, run.get(), false, 20, 60);
    };
    const image gl_faded = gl_image(140, 24, 1, faded);
    // Counts the pixels that are not blank in columns x0 up to but not including x1, over the full
    // height of the image.
    const auto ink_in = [](const image& im, int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = x0; x < x1; ++x)
                ink += !blank(im.at(x, y));
        return ink;
    };
    EXPECT_GT(ink_in(gl_faded, 0, 20), 20) << "full ink before the band";
    // Counting starts at 61 and leaves out column 60, where the band ends.
    EXPECT_EQ(ink_in(gl_faded, 61, 140), 0) << "no ink past the band";

    // Line ends: GL rounds them to whole pixels, raster covers the partial pixel.
    const auto short_line = [](px_render_context& c) {
        background(c);
        // Around y 5.5 the line fills row 5 completely, so a difference at pixel 10 can come only
        // from how the start at x 10.3 is treated.
        vec2 a{10.3, 5.5}, b{20.3, 5.5};
        c.draw_line(&a, &b, {black, 1, true});
    };
    const image gl_line = gl_image(30, 10, 1, short_line), raster_line = raster_image(30, 10, 1, short_line);
    EXPECT_EQ(gl_line.at(10, 5), 0xFF000000u) << "GL starts at whole pixel 10";
    EXPECT_NE(raster_line.at(10, 5), 0xFF000000u) << "raster covers 70% of pixel 10";
}

TEST_F(gl_render_context_test, follows_its_own_rules_for_clips_culling_radii_and_the_save_stack) {
    // `draw` runs against a fresh context, and `check` gets the frame as read after that context
    // is gone. Rules that leave out clip and scale get the whole 100 x 100 frame at scale 1.
    struct rule {
        const char* name;
        std::function<void(gl_render_context&)> draw;
        std::function<void(const image&)> check;
        pixel_rect clip = {0, 0, 100, 100};
        double scale = 1;
    };
    const std::vector<rule> rules = {
        {"construction clears the clip only",
         [](gl_render_context&) {},
         [](const image& im) {
             // The frame is grey beforehand. A pixel inside the clip of 10 to 30 must become zero,
             // while those to its left and right stay grey.
             EXPECT_EQ(im.at(15, 15), 0u);
             EXPECT_EQ(im.at(5, 5), 0xFF808080u);
             EXPECT_EQ(im.at(35, 15), 0xFF808080u);
         },
         {10, 10, 30, 30}},
        {"a solid rect outside the clip draws nothing, also batched",
         [](gl_render_context& c) {
             rect r{50, 50, 90, 90};
             c.draw_rect(&r, solid(red));
             // The same demand is made of the batched path: this rectangle starts at x 60, and the
             // clip ends at 40.
             c.begin_rect_batch();
             rect q{60, 0, 90, 40};
             c.draw_rect(&q, solid(red));
             c.end_rect_batch();
         },
         [](const image& im) {
             EXPECT_EQ(im.at(70, 70), 0xFF808080u);
             EXPECT_EQ(im.at(70, 20), 0xFF808080u);
         },
         {0, 0, 40, 40}},
        {"radii (4, 4, 0, 0) round the top corners only",
         [](gl_render_context& c) {
             rect r{10, 10, 50, 50};
             // The first two radii belong to the top corners. The rectangle ends at 50, so 49 is
             // its last column and row, and the square corners must be fully red there.
             float radii[4] = {4, 4, 0, 0};
             c.draw_rounded_rect(&r, red, radii, nullptr);
         },
         [](const image& im) {
             EXPECT_NE(im.at(10, 10), 0xFFFF0000u) << "top-left rounded";
             EXPECT_NE(im.at(49, 10), 0xFFFF0000u) << "top-right rounded";
             EXPECT_EQ(im.at(10, 49), 0xFFFF0000u) << "bottom-left square";
             EXPECT_EQ(im.at(49, 49), 0xFFFF0000u) << "bottom-right square";
         }},
        {"checkerboard size 8 at scale 2 draws 8-pixel cells",
         [](gl_render_context& c) {
             rect r{0, 0, 16, 16};
             c.draw_checkerboard(&r, red, blue, 8);
         },
         [](const image& im) {
             EXPECT_EQ(im.at(3, 28), 0xFFFF0000u);
             // Pixel 11 has to be in another cell than pixel 3. Were the size scaled to 16 pixels,
             // both would fall in the same cell and show the front colour.
             EXPECT_EQ(im.at(11, 28), 0xFF0000FFu);
             EXPECT_EQ(im.at(3, 20), 0xFF0000FFu);
         },
         {0, 0, 100, 100},
         2},
        {"two-point polygons draw nothing",
         [](gl_render_context& c) {
             const vec2 two[2] = {{10, 10}, {60, 60}};
             // Both corner kinds are tried, the rounded one with a radius of 4, and neither may
             // leave a pixel behind.
             c.draw_polygon(two, 2, red, blue, 0, 4, corner_kind::rounded);
             c.draw_polygon(two, 2, red, blue, 0, 0, corner_kind::sharp);
         },
         [](const image& im) {
             EXPECT_TRUE(std::all_of(im.pixels.begin(), im.pixels.end(), [](uint32_t p) { return p == 0; }));
         }},
        {"the line (0.5, 0.5)-(10.5, 0.5) runs from x 1 to 11 on the top row",
         [](gl_render_context& c) {
             // Both ends round up from the half: 0.5 becomes 1 and 10.5 becomes 11, so the pixels
             // are 1 to 10. Across, the line spans y 0 to 1, which is the top row alone.
             vec2 a{0.5, 0.5}, b{10.5, 0.5};
             c.draw_line(&a, &b, {black, 1});
         },
         [](const image& im) {
             EXPECT_EQ(im.at(0, 0), 0u);
             for (int x = 1; x <= 10; ++x)
                 EXPECT_EQ(im.at(x, 0), 0xFF000000u) << x;
             EXPECT_EQ(im.at(11, 0), 0u);
             EXPECT_EQ(im.at(5, 1), 0u);
         }},
        {"save(false) draws a bracket left open at restore, under the inner clip",
         [](gl_render_context& c) {
             c.save(false);
             c.clip_rect({0, 0, 20, 20});
             // The batch is left without its end_rect_batch, so restore has to draw it, and has to
             // do so before the outer clip returns. In the other order the 40 x 40 rectangle would
             // reach (30, 30).
             c.begin_rect_batch();
             rect r{0, 0, 40, 40};
             rect_style style = textured(white, false, {0, 0}, {16, 16});
             c.draw_rect(&r, style);
             c.restore();
             EXPECT_TRUE(same_rect(c.get_clip(), {0, 0, 100, 100}));
         },
         [](const image& im) {
             EXPECT_NE(im.at(5, 5), 0u) << "drawn at restore";
             EXPECT_EQ(im.at(30, 30), 0u) << "under the inner clip";
         }},
        {"restore with an empty stack changes nothing",
         [](gl_render_context& c) {
             c.clip_rect({0, 0, 50, 50});
             c.translate(3, 4);
             // No save came before this, so the clip and the translation must both stay as just
             // set rather than fall back to their starting values.
             c.restore();
             EXPECT_EQ(c.get_translation().x, 3);
             EXPECT_EQ(c.get_translation().y, 4);
             EXPECT_TRUE(same_rect(c.get_clip(), {0, 0, 50, 50}));
         },
         [](const image&) {}},
    };
    for (const rule& r : rules) {
        SCOPED_TRACE(r.name);
        test_support::gl_frame frame(100, 100);
        // glClear obeys the scissor rectangle, so a scissor test left on by the rule before would
        // leave part of the frame uncleared.
        glDisable(GL_SCISSOR_TEST);
        // 0.5019608 is 128 / 255, which is stored as 0x80 and read back as the grey 0xFF808080 the
        // checks name.
        glClearColor(0.5019608f, 0.5019608f, 0.5019608f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The rule's name picks its background: names with "outside" or "clears" keep the grey,
        // the others start from zero. Renaming a rule can therefore change what its check sees.
        if (std::string(r.name).find("outside") == std::string::npos &&
            std::string(r.name).find("clears") == std::string::npos) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        {
            // The inner block destroys the context before the frame is read, so anything it leaves
            // to its destructor has been done by then.
            gl_render_context c({100, 100}, *data, r.clip, r.scale, 0);
            r.draw(c);
        }
        r.check(test_support::read_frame(100, 100));
    }
}

TEST_F(gl_render_context_test, honours_the_shared_state_contract) {
    test_support::gl_frame frame(64, 64);
    // The contract is handed a factory, so it can make contexts at the scales it wants. It reports
    // plain strings, and the pixels are not looked at, so the frame may be smaller than the 1000 x
    // 1000 given to the context.
    const auto failures = test_support::check_render_context_state_contract([](double scale) {
        return std::unique_ptr<px_render_context>(std::make_unique<gl_render_context>(
            vec2{1000, 1000}, *data, pixel_rect{0, 0, 1000, 1000}, scale, 0));
    });
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

TEST_F(gl_render_context_test, a_polygon_past_16_bit_indices_draws_nothing_and_is_logged_once) {
    std::vector<vec2> points;
    // An index of 16 bits ends at 65535, so vertex 65536 would wrap to 0 and triangles would join
    // the wrong points. 70000 is safely past that.
    const int n = 70000;
    for (int i = 0; i < n; ++i) {
        // As y grows downward, the negative angle lists the points anticlockwise on screen, around
        // (50, 50) with radius 40.
        const double a = -2 * 3.14159265358979 * i / n;
        points.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
    }
    test_support::log_capture log;
    test_support::gl_frame frame(100, 100);
    {
        gl_render_context c({100, 100}, *data, {0, 0, 100, 100}, 1, 0);
        c.draw_polygon(points.data(), uint32_t(points.size()), red, red, 0, 0, corner_kind::sharp);
        // Drawn a second time on purpose, so that the count of one below proves the message is not
        // repeated.
        c.draw_polygon(points.data(), uint32_t(points.size()), red, red, 0, 0, corner_kind::sharp);
    }
    const image im = test_support::read_frame(100, 100);
    EXPECT_EQ(im.at(50, 50), 0u) << "no wrapped triangles";
    EXPECT_TRUE(std::all_of(im.pixels.begin(), im.pixels.end(), [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(log.count_starting_with("OpenGL: a polygon of more than 65535 vertices"), 1);
    // The same ring within reach of 16-bit indices is filled.
    points.resize(1000);
    // Cutting the list to 1000 leaves only a thin arc, one seventieth of the circle, so the points
    // are computed anew to close the full ring.
    for (int i = 0; i < 1000; ++i) {
        const double a = -2 * 3.14159265358979 * i / 1000;
        points[size_t(i)] = {50 + 40 * std::cos(a), 50 + 40 * std::sin(a)};
    }
    {
        gl_render_context c({100, 100}, *data, {0, 0, 100, 100}, 1, 0);
        c.draw_polygon(points.data(), uint32_t(points.size()), red, red, 0, 0, corner_kind::sharp);
    }
    EXPECT_EQ(test_support::read_frame(100, 100).at(50, 50), 0xFFFF0000u);
}

TEST_F(gl_render_context_test, picks_the_2x_image_as_the_raster_context_does) {
    // The 1x image is red; the 2x image has four coloured quadrants. A texture cache of the test's
    // own serves both contexts, with window data of its own over it.
    test_support::temp_dir dir;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the cache loads it.
    std::ofstream(dir / "icon.png", std::ios::binary)
        << test_support::png_of(8, 8, [](unsigned, unsigned) { return 0xFFFF0000u; });
    std::ofstream(dir / "icon@2x.png", std::ios::binary)
        << test_support::png_of(16, 16, [](unsigned x, unsigned y) {
               return y < 8 ? (x < 8 ? 0xFF0000FFu : 0xFF00C000u) : (x < 8 ? 0xFFFFFF00u : 0xFF000000u);
           });
    test_support::stepping_reader reader;
    texture_cache cache;
    cache.set_url_reader(reader.function());
    // Only the plain name is loaded; the 2x image has to be found from it. The id is available at
    // once, while the reads are carried out by reader.run(), which must come before drawing.
    const uint32_t id = cache.load(dir / "icon.png", nullptr, nullptr);
    reader.run();
    {
        // The loader is built over the test's cache, so this data lives in a block of its own and
        // is gone before the id is released and the cache is destroyed.
        gl_render_data own(std::make_shared<gl_render_data_loader>(cache));
        std::string error;
        ASSERT_TRUE(own.init(error)) << error;
        for (const double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(scale);
            const int side = int(std::ceil(40 * scale));
            const auto draw = [&](px_render_context& c) {
                background(c);
                rect r{4, 4, 36, 36};
                rect_style s = solid(white);
                s.texture = int32_t(id);
                s.source_min = {0, 0};
                // The source corners stay in pixels of the 1x image, 8 x 8, even at the scales
                // where the 16 x 16 image is the one drawn.
                s.source_max = {8, 8};
                c.draw_rect(&r, s);
            };
            image on_gl;
            {
                test_support::gl_frame frame(side, side);
                {
                    gl_render_context c({double(side), double(side)}, own, {0, 0, side, side}, scale, 0);
                    draw(c);
                }
                on_gl = test_support::read_frame(side, side);
            }
            // The raster context writes straight into this vector, which starts at zero and needs
            // one value for each pixel of the square.
            image on_raster{side, side, std::vector<uint32_t>(size_t(side) * side, 0)};
            {
                skia_render_context c(&cache, pixel_access{on_raster.pixels.data(), side, side, side},
                                      {0, 0, side, side}, 0, scale);
                draw(c);
            }
            const test_support::image_difference d = test_support::compare_images(on_gl, on_raster);
            EXPECT_TRUE(d.within({})) << d.describe();
            // Layout point (10, 10) lies in the upper-left quarter of the rectangle, which runs
            // from 4 to 20, so the 2x image shows its first quadrant there. Scale 1.5 must already
            // pick the 2x image; only 1.0 shows the plain red one.
            const uint32_t centre = on_gl.at(int(10 * scale), int(10 * scale));
            EXPECT_EQ(centre, scale > 1.01 ? 0xFF0000FFu : 0xFFFF0000u) << "1x red, 2x quadrants";
        }
    }
    cache.release(id);
}

} // namespace gl_context_tests
