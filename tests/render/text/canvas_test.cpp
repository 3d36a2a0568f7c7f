// The platform canvas on the recording context, and the placeholder font.
#include "render/support/recording_render_context.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::recording_render_context;

TEST(px_canvas, straight_lines_move_onto_pixel_centres_and_diagonals_stay) {
    struct row {
        const char* name;
        vec2 p0, p1;
        const char* drawn;
    } rows[] = {
        {"vertical", {3.2, 1}, {3.2, 9}, "(3.5,1)-(3.5,9)"},
        {"vertical at a half", {3.5, 1}, {3.5, 9}, "(4.5,1)-(4.5,9)"},
        {"horizontal", {1, 4}, {9, 4}, "(1,4.5)-(9,4.5)"},
        {"horizontal unrounded", {1, 4.2}, {9, 4.2}, "(1,4.7)-(9,4.7)"},
        {"diagonal", {1.2, 2.2}, {7.7, 9.1}, "(1.2,2.2)-(7.7,9.1)"},
    };
    for (const row& r : rows) {
        // A fresh context per row, so the log holds a single call and can be compared whole.
        recording_render_context context;
        px_canvas canvas(context, false);
        canvas.draw_line(r.p0, r.p1, rgba8{0xFF0000FFu});
        EXPECT_EQ(context.log(), std::string("draw_line ") + r.drawn + " color=ff0000ff width=1 kind=0\n")
            << r.name;
    }
}

TEST(px_canvas, squiggle_moves_up_and_suppressed_strokes_draw_nothing) {
    recording_render_context context;
    px_canvas canvas(context, false);
    // Named variables, not temporaries, because draw_squiggle writes to the points it is given:
    // both y values are 9 afterwards, not 10.
    vec2 a{2, 10}, b{20, 10};
    canvas.draw_squiggle(a, b, rgba8{0xFF00FF00u});
    EXPECT_EQ(a.y, 9);
    EXPECT_EQ(b.y, 9);
    // A stippled line skips the half pixel step that draw_line makes: y stays 3 and is not 3.5.
    canvas.draw_stippled_line({0, 3}, {10, 3}, rgba8{0xFF000000u}, 2, 2);
    EXPECT_EQ(context.log(), "draw_line (2,9)-(20,9) color=ff00ff00 width=3 kind=2\n"
                             "draw_line (0,3)-(10,3) color=ff000000 width=1 kind=1\n");

    recording_render_context quiet;
    px_canvas suppressed(quiet, true);
    const vec2 points[] = {{0, 0}, {5, 5}, {9, 0}};
    suppressed.draw_line({0, 1}, {9, 1}, rgba8{0xFF000000u});
    suppressed.draw_polyline(points, 3, rgba8{0xFF000000u}, 1);
    // The point count of 0 is what keeps this polygon out of the log. The same call with three
    // points does draw below, even with strokes suppressed.
    suppressed.draw_polygon(points, 0, rgba8{0xFF000000u}, rgba8{0xFF000000u}, 1, 0, corner_kind::sharp);
    EXPECT_EQ(quiet.log(), "");
    // Fills, stipples, squiggles and polygons are not strokes the flag suppresses.
    suppressed.fill_rect({1, 2, 3, 4}, rgba8{0xFF102030u});
    suppressed.draw_stippled_line({0, 3}, {10, 3}, rgba8{0xFF000000u}, 2, 2);
    suppressed.draw_polygon(points, 3, rgba8{0xFF000000u}, rgba8{0xFF000000u}, 1, 0, corner_kind::sharp);
    EXPECT_EQ(quiet.calls().size(), 3u) << quiet.log();
    EXPECT_EQ(suppressed.device_scale(), 1.0);
}

TEST(null_font, fixed_metrics) {
    NullFont font;
    const std::u32string five = U"abcde";
    // Text width is not the sum of the advances, which would be 50 for five characters at 10 each.
    // An empty text still measures 10, so callers cannot take a zero width as the sign of an empty
    // text here.
    EXPECT_EQ(font.text_width(five), 15.0f);
    EXPECT_EQ(font.text_width(std::u32string()), 10.0f);
    EXPECT_EQ(font.line_height, 10.0f);
    EXPECT_EQ(font.advance('x'), 10.0f);
    EXPECT_EQ(font.ascent() + font.descent(), 10.0f);
    const rect bounds = font.glyph_bounds('x');
    EXPECT_EQ(bounds.y0, 0.1);
    EXPECT_EQ(bounds.y1, 0.9);
    EXPECT_EQ(font.ascii_advances[0], -1.0f);
    EXPECT_EQ(font.ascii_advances[95], -1.0f);
}

} // namespace
