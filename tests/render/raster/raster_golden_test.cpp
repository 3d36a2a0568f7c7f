// Whole scenes drawn by the raster context, compared with reviewed PNGs. Set CORVANE_UPDATE_GOLDEN=1
// to rewrite them after a deliberate change (and look at them before committing).
#include "platform/font/font_lookup.h"
#include "render/raster/cairo_handles.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int width = 240, height = 160;

rect_style solid(rgba8 color) {
    rect_style style;
    style.color = color;
    return style;
}

void draw_scene(px_render_context& c, px_font* font) {
    rect back{0, 0, 120, 80};
    c.draw_rect(&back, solid(rgba8{0xFFF4F0EAu}));
    rect panel{4, 4, 56, 36};
    float radii[4] = {5, 5, 5, 5};
    border_style uniform;
    for (int i = 0; i < 4; ++i)
        uniform.widths[i] = 1.5f, uniform.colors[i] = argb_color{0xFF3060A0u};
    c.draw_rounded_rect(&panel, rgba8{0xFFFFFFFFu}, radii, &uniform);
    rect boxed{62, 4, 116, 36};
    float square[4] = {0, 0, 0, 0};
    border_style sides;
    const argb_color colours[4] = {{0xFFD04040u}, {0xFF40A040u}, {0xFF4040D0u}, {0xFF202020u}};
    for (int i = 0; i < 4; ++i)
        sides.widths[i] = float(i + 1), sides.colors[i] = colours[i];
    c.draw_rounded_rect(&boxed, rgba8{0x40FFC000u}, square, &sides);
    rect gradient{4, 40, 56, 56};
    vec2 p1{4, 40}, p2{4, 56};
    c.draw_linear_gradient(&gradient, &p1, &p2, rgba8{0xFFFF8000u}, rgba8{0xFF0080FFu});
    const vec2 triangle[] = {{70, 42}, {110, 50}, {74, 74}};
    c.draw_polygon(triangle, 3, rgba8{0x8000A000u}, rgba8{0xFF006000u}, 1, 3, corner_kind::rounded);
    vec2 a{4, 60}, b{56, 76};
    line_style line;
    line.color = rgba8{0xFF000000u};
    line.antialias = true;
    c.draw_line(&a, &b, line);
    c.draw_text(font, {8, 14}, rgba8{0xFF202020u}, substring("Glyphs"), false);
    c.draw_text(font, {8, 42}, rgba8{0xFFFFFFFFu}, substring("on blue"), false);
}

std::string golden_path(const std::string& name) {
    return CORVANE_SOURCE_DIR "/tests/render/golden/" + name + ".png";
}

void check_against_golden(const std::string& name, std::vector<std::uint32_t>& pixels) {
    const cairo_surface_handle drawn(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4));
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        cairo_surface_write_to_png(drawn.get(), golden_path(name).c_str());
        GTEST_SKIP() << "rewrote " << golden_path(name);
    }
    const cairo_surface_handle golden(cairo_image_surface_create_from_png(golden_path(name).c_str()));
    ASSERT_EQ(cairo_surface_status(golden.get()), CAIRO_STATUS_SUCCESS) << golden_path(name);
    ASSERT_EQ(cairo_image_surface_get_width(golden.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(golden.get()), height);
    cairo_surface_flush(golden.get());
    const unsigned char* data = cairo_image_surface_get_data(golden.get());
    const int stride = cairo_image_surface_get_stride(golden.get());
    // Anti-aliased edges may move by a few levels between library versions; shapes may not.
    int off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t g;
            std::memcpy(&g, data + y * stride + x * 4, 4);
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((p >> shift) & 0xFF) - int((g >> shift) & 0xFF);
                if (d > 3 || d < -3) {
                    if (++off <= 5)
                        ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << std::hex << p
                                      << ", golden " << g;
                    break;
                }
            }
        }
    EXPECT_EQ(off, 0) << name;
}

TEST(raster_golden, scene_at_scale_2_matches_its_reviewed_image) {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    install_raster_renderer();
    struct row {
        const char* name;
        theme_font_options mode;
    } cases[] = {{"scene_grey", font_option::gray_antialias}, {"scene_lcd", font_option::subpixel_antialias}};
    for (const row& c : cases) {
        px_font* font = px_get_font("DejaVu Sans", 12, font_option::directwrite | c.mode);
        std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0xFF000000u);
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), width, height, width}, {0, 0, width, height},
                                    0, 2.0);
        draw_scene(context, font);
        check_against_golden(c.name, pixels);
    }
}

} // namespace
