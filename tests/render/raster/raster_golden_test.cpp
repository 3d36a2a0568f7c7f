// Whole scenes drawn by the raster context, compared with reviewed PNGs. Set CORVANE_UPDATE_GOLDEN=1
// to rewrite them after a deliberate change (and look at them before committing).
#include "platform/font/font_lookup.h"
#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "render/support/solid_style.h"
#include "render/texture/texture_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Draws one fixed scene into a memory buffer, once with grey and once with sub-pixel text, and
// hands each buffer to check_against_golden under its own name. The size is in pixels: at scale 2,
// draw_scene works in 120 by 80 units. Each pass has a fresh buffer and context, so no pixels
// carry over from the first image to the second.
constexpr int width = 240, height = 160;

using test_support::solid;

// Later shapes cover earlier ones, so the background comes first and the text last. Moving a shape
// or changing this order can change both images.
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
    // Widths of 1 to 4 units and four colours make the sides all different, so two swapped sides
    // would show.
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

TEST(raster_golden, scene_at_scale_2_matches_its_reviewed_image) {
    // Set before this test asks for a font, because fontconfig reads the variable when it loads
    // its configuration. The final 1 replaces a value already set.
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
        test_support::check_against_golden(c.name, pixels, width, height);
    }
}

} // namespace
