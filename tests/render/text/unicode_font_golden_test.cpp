// Marks, Lao and Thai AM vowels, control characters and white-space dots drawn through the platform
// Unicode font by the raster context, compared with a reviewed image.
#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "render/text/canvas.h"
#include "render/text/font_factory.h"
#include "render/texture/texture_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Device pixels; drawn at scale 2 so that the reviewed image shows the marks clearly.
constexpr int image_width = 520, image_height = 220;

TEST(unicode_font_golden, marks_clusters_controls_and_dots_match_their_reviewed_image) {
    test_support::use_test_fonts();
    install_raster_renderer();
    px_canvas_font_factory factory;
    // Gray anti-aliasing, every invisible-character list, shown by name.
    UnicodeFont* font = factory.get_font("DejaVu Sans", 10, 0x4 | 0x3C000000);
    std::vector<std::uint32_t> pixels(std::size_t(image_width) * image_height, 0xFFFFFFFFu);
    skia_render_context context(&global_texture_cache(),
                                pixel_access{pixels.data(), image_width, image_height, image_width},
                                {0, 0, image_width, image_height}, 0, 2.0);
    px_canvas canvas(context, false);
    text_run_style style;
    style.color = rgba8{0xFF302010u};
    style.whitespace_color = rgba8{0xFF2080E0u};
    const std::u32string lines[] = {
        U"e\u0301 a\u0308\u0323 o\u0302\u0303 n\u0303 \u1EA1\u0300",
        U"\u0E81\u0EB3 \u0E9A\u0EB3\u0EC8 \u0E01\u0E33",
        U"a\tb\u0007c\u001Bd\u007Fe\u0085",
        U"x\u00A0y\u200Bz\u202E\u3000!",
    };
    double y = 14;
    for (const std::u32string& line : lines) {
        font->draw(canvas, {4, y}, line, style);
        y += font->line_height + 4;
    }
    style.show_whitespace = true;
    font->draw(canvas, {4, y}, std::u32string(U"if (a  =  b) x;"), style);
    test_support::check_against_golden("unicode_font_text", pixels, image_width, image_height);
}

} // namespace
