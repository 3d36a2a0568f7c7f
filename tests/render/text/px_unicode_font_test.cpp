// The platform UnicodeFont and its password variant on the recording context.
#include "render/text/px_unicode_font.h"

#include "platform/font/font_measure.h"
#include "render/support/text_font_support.h"
#include "render/text/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test_support::glyph_recording_context;

class px_unicode_font_test : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    // A record with one use handed to the font, as the factory does.
    static px_font& record(const char* face) {
        // The call to px_get_font takes the use that the font built on this record will later give
        // back. The options match across the tests, so they differ in the face they ask for.
        return *px_get_font(face, 13, font_option::directwrite | font_option::gray_antialias);
    }

    static text_run_style style() {
        text_run_style s;
        s.color = rgba8{0xFF000000u};
        return s;
    }
};

TEST_F(px_unicode_font_test, metrics_come_from_the_record) {
    px_font& font = record("DejaVu Sans Mono");
    // Read after the record was fetched, so the number already includes the use that the font
    // takes over.
    const std::int32_t uses = font.use_count;
    {
        px_unicode_font unicode(font, 0);
        EXPECT_EQ(font.use_count, uses + 1);
        // The line height is rounded up to a whole pixel, while ascent and descent stay as
        // measured. Their sum can therefore be smaller than line_height.
        EXPECT_EQ(unicode.line_height, std::ceil(font_line_height(font)));
        EXPECT_EQ(unicode.ascent(), font_ascent_descent(font).ascent);
        EXPECT_EQ(unicode.descent(), font_ascent_descent(font).descent);
        EXPECT_EQ(unicode.char_width(), font_em_width(font));
        EXPECT_TRUE(unicode.is_monospace());
        EXPECT_EQ(unicode.advance('x'), unicode.char_width());
        const std::u32string text = U"x\u0301yz";
        // The font adds nothing of its own to a width: the text, including the x with its
        // combining mark, is measured by its glyph cache.
        EXPECT_EQ(unicode.text_width(text), unicode.glyphs().text_width(u32_range(text)));
        const rect bounds = unicode.glyph_bounds('g');
        EXPECT_GT(bounds.y1 - bounds.y0, 0);
    }
    // Its own use and the one it took over from px_get_font.
    EXPECT_EQ(font.use_count, uses - 1);
}

TEST_F(px_unicode_font_test, suppressed_strokes_skip_runs_that_begin_with_a_space) {
    px_font& font = record("DejaVu Sans");
    // The font gives back two uses when destroyed, its own and the one handed over. This extra one
    // keeps the record in use after the test's font is gone.
    ++font.use_count;
    px_unicode_font unicode(font, 0);
    glyph_recording_context context;
    px_canvas suppressed(context, true);
    // On a canvas with suppressed strokes the first character decides: " ab" is skipped whole,
    // letters included, while "a b" is drawn. The counts below add up over one context, so they go
    // 0, 1, 2.
    unicode.draw(suppressed, {0, 0}, std::u32string(U" ab"), style());
    EXPECT_TRUE(context.glyph_calls.empty());
    unicode.draw(suppressed, {0, 0}, std::u32string(U"a b"), style());
    EXPECT_EQ(context.glyph_calls.size(), 1u);
    px_canvas plain(context, false);
    unicode.draw(plain, {0, 0}, std::u32string(U" ab"), style());
    EXPECT_EQ(context.glyph_calls.size(), 2u);
}

TEST_F(px_unicode_font_test, password_font_masks_texts_of_any_length) {
    px_font& font = record("DejaVu Sans");
    // An extra use, so that the record stays in use after the password font gives back what it
    // holds.
    ++font.use_count;
    px_password_font password(font);
    const float bullet = password.glyphs().advance(0x2022);
    EXPECT_EQ(password.advance('a'), bullet);
    EXPECT_EQ(password.text_width(std::u32string(U"abc")), 3 * bullet);

    // A thousand characters running from '!' to 'z', far more than one batch of 32 can hold. Their
    // real widths vary in this proportional font, so a total of 1000 bullets shows that none of
    // them leaks into the measurement.
    std::u32string secret;
    for (int i = 0; i < 1000; ++i)
        secret += char32_t(U'!' + i % 90);
    EXPECT_EQ(password.text_width(secret), 1000 * bullet);

    glyph_recording_context context;
    px_canvas canvas(context, false);
    text_run_style clipped = style();
    // Clipping is requested but has no effect: the calls below are plain draw_glyphs, not the
    // faded or clipped kind.
    clipped.clip = true;
    password.draw(canvas, {0, 0}, secret, clipped);
    // Glyph ids are compared, not just the count, so a real character slipping through at a batch
    // boundary would be noticed.
    const std::uint32_t bullet_glyph = password.glyphs().get_glyph_layout(0x2022)->glyphs()[0].glyph;
    std::size_t glyphs = 0;
    for (const test_support::glyph_call& call : context.glyph_calls) {
        EXPECT_EQ(call.operation, "draw_glyphs");
        for (const fx_glyph& g : call.glyphs)
            EXPECT_EQ(g.glyph, bullet_glyph);
        glyphs += call.glyphs.size();
    }
    EXPECT_EQ(glyphs, 1000u);
    // The right edge of the last batch must fall at 1000 bullets, so no advance is lost or doubled
    // between batches and drawing agrees with text_width.
    EXPECT_EQ(context.glyph_calls.back().origin.x + context.glyph_calls.back().width, 1000.0 * bullet);
    // Bounds are the real character's.
    EXPECT_EQ(password.glyph_bounds('W').x1, password.glyphs().glyph_bounds('W').x1);
}

} // namespace
