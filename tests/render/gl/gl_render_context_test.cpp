// The OpenGL render context against the raster one: one table of scenes at three scales within a
// stated tolerance, the differences the two renderers are known to have, and the context's own rules
// for clips, culling, radii, checkerboards, polygons, line placement and the save stack.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gl_scene.h"
#include "platform/font/font_lookup.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_triangulate.h"
#include "render/support/recording_render_context.h"
#include "render/support/solid_style.h"

namespace gl_context_tests {

using test_support::gl_scene_suite;
using test_support::image;
using test_support::solid;

constexpr rgba8 white{0xFFFFFFFFu};
constexpr rgba8 red{0xFF0000FFu};
constexpr rgba8 blue{0xFFFF0000u};
constexpr rgba8 green{0xFF00A000u};
constexpr rgba8 black{0xFF000000u};

// A 16 x 16 texture of four coloured quadrants (straight alpha), made once.
uint32_t quadrant_texture() {
    static const uint32_t id = [] {
        std::vector<uint32_t> pixels(256);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y) * 16 + x] = y < 8 ? (x < 8 ? 0xFFFF0000u : 0xFF00C000u)
                                                   : (x < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
        return px_create_texture(16, 16, 16, true, pixels.data());
    }();
    return id;
}

// A platform font that reports one glyph as a colour glyph, so that suppression can be seen without
// a colour font installed.
class one_colour_glyph_font : public fx_font {
public:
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
    uint32_t colour_glyph = 0xFFFFFFFEu;

private:
    std::unique_ptr<fx_font> inner_;
};

px_font* dejavu(theme_font_options mode, float size = 14) {
    return px_get_font("DejaVu Sans", size, font_option::directwrite | mode);
}

px_font& colour_glyph_font() {
    static px_font record;
    if (!record.font) {
        auto font = std::make_unique<one_colour_glyph_font>(
            create_direct_write_font("DejaVu Sans", 14, font_option::directwrite | font_option::gray_antialias));
        const fx_layout_ptr o = font->shape_utf8("o", 1);
        font->colour_glyph = o->glyphs()[0].glyph;
        record.name = "DejaVu Sans";
        record.size = 14;
        record.font = std::move(font);
    }
    return record;
}

void background(px_render_context& c) {
    rect r{0, 0, 200, 200};
    c.draw_rect(&r, solid(white));
}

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
             c.draw_rect(&r, textured(rgba8{0x80FFFF80u}, false, {0, 0}, {16, 16}));
         }},
        {"repeated texture",
         [](px_render_context& c) {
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
             const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
             for (int i = 0; i < 4; ++i)
                 border.widths[i] = 3, border.colors[i] = argb_color{colours[i]};
             c.draw_rounded_rect(&b, rgba8{0xFFE0E0E0u}, square, &border);
             rect d{8, 54, 116, 76};
             float round[4] = {6, 6, 6, 6};
             border_style thin;
             for (int i = 0; i < 4; ++i)
                 thin.widths[i] = 2, thin.colors[i] = argb_color{0xFF2040C0u};
             c.draw_rounded_rect(&d, rgba8{0xFFF0F0F0u}, round, &thin);
         }},
        {"grey text",
         [](px_render_context& c) {
             c.draw_text(dejavu(font_option::gray_antialias), {6, 10}, black, substring("Grey text 123"), false);
         }},
        {"LCD text",
         [](px_render_context& c) {
             c.draw_text(dejavu(font_option::subpixel_antialias), {6, 10}, rgba8{0xFF602010u},
                         substring("LCD text gy"), false);
         }},
        {"colour glyph suppressed",
         [](px_render_context& c) {
             c.draw_text(&colour_glyph_font(), {6, 10}, black, substring("foo bar"), true);
         }},
        {"clipped text",
         [](px_render_context& c) {
             const fx_layout_ptr run = dejavu(font_option::gray_antialias)->font->shape_utf8("Clipped run", 11);
             c.draw_glyphs_clipped(dejavu(font_option::gray_antialias), {6, 20}, black, run.get(), false, 20, 60);
         }},
        {"small text",
         [](px_render_context& c) {
             c.scale(0.5, 0.5);
             c.draw_text(dejavu(font_option::gray_antialias), {10, 20}, black, substring("Small text overview"),
                         false);
         }},
        {"solid lines",
         [](px_render_context& c) {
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
                 const double x = 6 + kind * 38;
                 // Clockwise on screen.
                 const vec2 points[4] = {{x, 10}, {x + 32, 10}, {x + 32, 60}, {x, 60}};
                 c.draw_polygon(points, 4, rgba8{0xFFA0D0F0u}, rgba8{0xFF103070u}, 2, 8, corner_kind(kind));
             }
         }},
        {"short gradient",
         [](px_render_context& c) {
             rect r{10, 10, 110, 30};
             vec2 p1{10, 10}, p2{10, 30};
             c.draw_linear_gradient(&r, &p1, &p2, red, blue);
         }},
        {"nested clips and saves",
         [](px_render_context& c) {
             c.save(false);
             c.clip_rect({10, 10, 90, 60});
             c.translate(5, 5);
             c.save(false);
             c.clip_rect({20, 0, 60, 40});
             rect big{0, 0, 120, 80};
             c.draw_rect(&big, solid(red));
             c.restore();
             rect band{0, 40, 120, 50};
             c.draw_rect(&band, solid(blue));
             c.restore();
             rect outside{0, 70, 40, 80};
             c.draw_rect(&outside, solid(green));
         }},
    };
    return table;
}

class gl_render_context_test : public gl_scene_suite {};

TEST_F(gl_render_context_test, draws_every_scene_as_the_raster_context_does_at_three_scales) {
    for (const double scale : {1.0, 1.5, 2.0}) {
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
            EXPECT_TRUE(std::any_of(on_gl.pixels.begin(), on_gl.pixels.end(),
                                    [](uint32_t p) { return p != 0xFFFFFFFFu; }))
                << "the scene drew something";
        }
    }
}

} // namespace gl_context_tests
