// Measuring and drawing through the advance cache, on the recording context with DejaVu: batch
// splits, colours, white space, line feeds, the AM vowels, punctuation runs, invisible characters,
// malformed UTF-8, and that nothing is shaped twice.
#include "render/text/font_glyph_cache.h"

#include "render/support/text_font_support.h"
#include "render/text/invisible_characters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test_support::counted_font_record;
using test_support::glyph_call;
using test_support::glyph_recording_context;

constexpr rgba8 ink{0xFF204060u};
constexpr rgba8 dots{0x80808080u};
// The ink with its alpha divided by four: 0xFF is 255, a quarter of it cut to a whole number is
// 63, or 0x3F. The other three bytes are unchanged.
constexpr rgba8 control_ink{0x3F204060u};

// The font records are members, so gtest builds new ones for each test. Widened glyphs and the log
// of shaped texts therefore do not carry over from one test to the next.
class font_glyph_cache_test : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    static text_run_style style(rgba8 color = ink) {
        text_run_style s;
        s.color = color;
        s.whitespace_color = dots;
        return s;
    }

    // The width of a text shaped by itself, straight from the platform font.
    static float shaped_width(counted_font_record& font, const std::u32string& text) {
        return font.record.font->shape_utf32(text.data(), text.size())->width;
    }

    counted_font_record sans{"DejaVu Sans", 13};
    counted_font_record mono{"DejaVu Sans Mono", 13};
};

// A batch holds at most 32 glyphs, so 40 letters need two calls. Glyph positions count from the
// origin of their own batch: the second batch starts again at 0, and its origin carries the 32
// advances already drawn.
TEST_F(font_glyph_cache_test, forty_single_glyphs_draw_as_32_then_8) {
    font_glyph_cache cache(sans.record, 0);
    const std::u32string text = U"abcdefghijabcdefghijabcdefghijabcdefghij";
    glyph_recording_context context;
    cache.draw_run(context, {5, 20}, u32_range(text), style());
    ASSERT_EQ(context.glyph_calls.size(), 2u);
    const glyph_call& first = context.glyph_calls[0];
    const glyph_call& second = context.glyph_calls[1];
    EXPECT_EQ(first.glyphs.size(), 32u);
    EXPECT_EQ(second.glyphs.size(), 8u);
    float pen = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(first.glyphs[i].x, pen) << i;
        pen += cache.advance(text[i]);
    }
    EXPECT_EQ(first.width, pen);
    EXPECT_EQ(first.origin.x, 5);
    EXPECT_DOUBLE_EQ(second.origin.x, 5 + double(pen));
    EXPECT_EQ(second.origin.y, 20);
    EXPECT_EQ(second.glyphs[0].x, 0);
    EXPECT_EQ(first.color, ink);
    // Compared with a float tolerance because the two sides add up in a different order: the
    // measured width is one running sum, the drawn one is the sum of two batch widths.
    EXPECT_FLOAT_EQ(cache.text_width(u32_range(text)), pen + second.width);
}

TEST_F(font_glyph_cache_test, colour_change_starts_the_next_batch_after_the_first_batch_width) {
    font_glyph_cache cache(sans.record, invisible_option::names);
    const std::u32string text = U"ab\u0007c";
    glyph_recording_context context;
    cache.draw_run(context, {10, 0}, u32_range(text), style());
    ASSERT_EQ(context.glyph_calls.size(), 3u);
    const float ab = cache.advance('a') + cache.advance('b');
    EXPECT_EQ(context.glyph_calls[0].glyphs.size(), 2u);
    EXPECT_EQ(context.glyph_calls[0].color, ink);
    // The bell is drawn as "<BEL>" in the colour with a quarter of its alpha.
    EXPECT_EQ(context.glyph_calls[1].glyphs.size(), 5u);
    EXPECT_EQ(context.glyph_calls[1].color, control_ink);
    // A batch has a single colour, so the control's ink ends the batch "ab". The next origin is
    // the run's 10 plus the advances of a and b, and the last batch starts a further bell advance
    // to the right.
    EXPECT_DOUBLE_EQ(context.glyph_calls[1].origin.x, 10 + double(ab));
    EXPECT_DOUBLE_EQ(context.glyph_calls[2].origin.x, 10 + double(ab) + cache.advance(0x07));
    // The advance of a replaced character is the width of its replacement text shaped as a whole,
    // so measuring agrees with what gets drawn.
    EXPECT_EQ(cache.advance(0x07), shaped_width(sans, U"<BEL>"));
}

TEST_F(font_glyph_cache_test, spaces_advance_by_the_space_with_or_without_dots) {
    // DejaVu's dot is as wide as its space; a wider dot shows which advance the pen takes.
    sans.font().widened = U"\u00B7";
    // Set before the cache is built, so no advance can have been stored at the old width.
    sans.font().widen_by = 3;
    font_glyph_cache cache(sans.record, 0);
    const std::u32string text = U"a  b";
    const double space = cache.advance(' ');
    // Guards the test itself: if the dot and the space were equally wide, the checks below would
    // pass whichever advance the pen took.
    ASSERT_NE(space, cache.advance(0xB7));

    glyph_recording_context plain;
    cache.draw_run(plain, {0, 0}, u32_range(text), style());
    ASSERT_EQ(plain.glyph_calls.size(), 1u);
    // Spaces add no glyph and do not split the batch. They only move the pen, so b sits in the
    // same call at the advance of a plus two spaces.
    ASSERT_EQ(plain.glyph_calls[0].glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(plain.glyph_calls[0].glyphs[1].x, cache.advance('a') + 2 * space);

    text_run_style shown = style();
    shown.show_whitespace = true;
    glyph_recording_context dotted;
    cache.draw_run(dotted, {0, 0}, u32_range(text), shown);
    // Dots have their own colour, which splits the run into a, the two dots and b.
    ASSERT_EQ(dotted.glyph_calls.size(), 3u);
    EXPECT_EQ(dotted.glyph_calls[1].color, dots);
    ASSERT_EQ(dotted.glyph_calls[1].glyphs.size(), 2u);
    EXPECT_EQ(dotted.glyph_calls[1].glyphs[0].glyph, cache.get_glyph_layout(0xB7)->glyphs()[0].glyph);
    // The second dot lies one space to the right of the first, not one dot advance. Showing white
    // space must not shift the text, so b also starts where it does without dots.
    EXPECT_DOUBLE_EQ(dotted.glyph_calls[1].glyphs[1].x, space);
    EXPECT_DOUBLE_EQ(dotted.glyph_calls[2].origin.x, cache.advance('a') + 2 * space);
}

// Measuring treats a line feed as a space wherever it stands. Drawing makes a difference: a run
// that is just a line feed produces no call, while one between other characters is drawn in the
// control ink, in a batch of its own.
TEST_F(font_glyph_cache_test, line_feed_alone_draws_nothing_and_inside_a_text_draws_as_a_control) {
    font_glyph_cache cache(sans.record, 0);
    EXPECT_EQ(cache.advance('\n'), cache.advance(' '));
    EXPECT_EQ(cache.text_width(substring("a\nb")), cache.text_width(substring("a b")));
    EXPECT_EQ(cache.text_width(u32_range(std::u32string(U"\n"))), cache.advance(' '));

    glyph_recording_context alone;
    cache.draw_run(alone, {0, 0}, u32_range(std::u32string(U"\n")), style());
    cache.draw_run(alone, {0, 0}, substring("\n"), style());
    cache.draw_run(alone, {0, 0}, substring(""), style());
    EXPECT_TRUE(alone.glyph_calls.empty());

    glyph_recording_context inside;
    cache.draw_run(inside, {0, 0}, substring("a\nb"), style());
    ASSERT_EQ(inside.glyph_calls.size(), 3u);
    EXPECT_EQ(inside.glyph_calls[1].color, control_ink);
    EXPECT_EQ(inside.glyph_calls[1].glyphs.size(), cache.get_glyph_layout('\n')->count);
}

// Thai U+0E33 and Lao U+0EB3 are measured with the advance of their AA vowel, so consonant and
// vowel add up as two separate pieces. Drawing instead shapes the pair together, which lets the
// font place the parts that belong over the consonant.
TEST_F(font_glyph_cache_test, am_vowels_measure_as_two_pieces_and_draw_as_one_cluster) {
    font_glyph_cache cache(sans.record, 0);
    struct row {
        const char* name;
        std::u32string text;
        std::string utf8;
        char32_t aa;
    } rows[] = {
        {"thai", U"\u0E01\u0E33", "\xE0\xB8\x81\xE0\xB8\xB3", U'\u0E32'},
        {"lao", U"\u0E81\u0EB3", "\xE0\xBA\x81\xE0\xBA\xB3", U'\u0EB2'},
    };
    for (const row& r : rows) {
        EXPECT_EQ(cache.advance(r.text[1]), cache.advance(r.aa)) << r.name;
        const float pieces = cache.advance(r.text[0]) + cache.advance(r.aa);
        EXPECT_EQ(cache.text_width(u32_range(r.text)), pieces) << r.name;
        EXPECT_EQ(cache.text_width(substring(r.utf8)), pieces) << r.name;

        // Form 0 draws the code points and form 1 the UTF-8 bytes, and both must give the same
        // cluster.
        for (int form = 0; form < 2; ++form) {
            sans.font().shaped.clear();
            glyph_recording_context context;
            if (form == 0)
                cache.draw_run(context, {0, 0}, u32_range(r.text), style());
            else
                cache.draw_run(context, {0, 0}, substring(r.utf8), style());
            ASSERT_EQ(context.glyph_calls.size(), 1u) << r.name;
            // Shaping the two code points in one call gives the expected glyphs. Had the run been
            // drawn piece by piece, the glyph ids or their number could differ from these.
            const fx_layout_ptr together = sans.record.font->shape_utf32(r.text.data(), 2);
            ASSERT_EQ(context.glyph_calls[0].glyphs.size(), together->count) << r.name;
            for (std::uint32_t i = 0; i < together->count; ++i)
                EXPECT_EQ(context.glyph_calls[0].glyphs[i].glyph, together->glyphs()[i].glyph) << r.name;
        }
    }
}

// In a monospace font "=>" reaches the shaper as one text, which gives the font a chance to form a
// ligature. In a proportional font the two signs are shaped one at a time, so "=" appears by
// itself in the log.
TEST_F(font_glyph_cache_test, punctuation_runs_are_shaped_whole_only_in_monospace_fonts) {
    font_glyph_cache monospaced(mono.record, 0);
    font_glyph_cache proportional(sans.record, 0);
    ASSERT_TRUE(monospaced.monospace());
    ASSERT_FALSE(proportional.monospace());
    const std::u32string text = U"a=>b";
    for (font_glyph_cache* cache : {&monospaced, &proportional}) {
        counted_font_record& record = cache == &monospaced ? mono : sans;
        // Emptied before drawing so that the searches below see just the texts shaped by these two
        // runs.
        record.font().shaped.clear();
        glyph_recording_context context;
        cache->draw_run(context, {0, 0}, u32_range(text), style());
        cache->draw_run(context, {0, 0}, substring("a=>b"), style());
        const std::vector<std::u32string>& shaped = record.font().shaped;
        // The log holds whole texts, so this finds "=>" only where it was shaped exactly so, not
        // as part of a longer text.
        const bool run_shaped = std::find(shaped.begin(), shaped.end(), U"=>") != shaped.end();
        EXPECT_EQ(run_shaped, cache == &monospaced);
        const bool single_shaped = std::find(shaped.begin(), shaped.end(), U"=") != shaped.end();
        EXPECT_EQ(single_shaped, cache == &proportional);
    }
}

// The two options add up to 9: format_spaces (1) makes U+00A0 count as invisible and names (8)
// picks "<NBSP>" over the hexadecimal form. That is six glyphs in the control ink; with options 0
// the character stays one glyph in the normal ink.
TEST_F(font_glyph_cache_test, invisible_options_9_draw_no_break_space_by_name) {
    font_glyph_cache named(sans.record, invisible_option::format_spaces | invisible_option::names);
    font_glyph_cache plain(sans.record, 0);
    const std::u32string text = U"\u00A0";
    glyph_recording_context context;
    named.draw_run(context, {0, 0}, u32_range(text), style());
    plain.draw_run(context, {0, 0}, u32_range(text), style());
    ASSERT_EQ(context.glyph_calls.size(), 2u);
    EXPECT_EQ(context.glyph_calls[0].glyphs.size(), 6u);
    EXPECT_EQ(context.glyph_calls[0].color, control_ink);
    EXPECT_EQ(named.advance(0xA0), shaped_width(sans, U"<NBSP>"));
    EXPECT_EQ(context.glyph_calls[1].glyphs.size(), 1u);
    EXPECT_EQ(context.glyph_calls[1].color, ink);
    EXPECT_EQ(plain.advance(0xA0), shaped_width(sans, text));
}

// A layout with more than one glyph gives an empty rectangle at the origin, not the union of its
// glyph boxes. Callers have to expect zero-size bounds from characters that are replaced or
// decomposed.
TEST_F(font_glyph_cache_test, glyph_bounds_only_for_single_glyph_layouts) {
    font_glyph_cache cache(sans.record, invisible_option::names);
    const rect m = cache.glyph_bounds('M');
    EXPECT_LT(m.x0, m.x1);
    EXPECT_LT(m.y0, m.y1);
    // U+0007 draws as "<BEL>", five glyphs.
    const rect bell = cache.glyph_bounds(0x07);
    EXPECT_EQ(bell.x0, 0);
    EXPECT_EQ(bell.y0, 0);
    EXPECT_EQ(bell.x1, 0);
    EXPECT_EQ(bell.y1, 0);
    // U+0EB3 decomposes into two glyphs when shaped.
    ASSERT_EQ(cache.get_glyph_layout(0x0EB3)->count, 2u);
    const rect am = cache.glyph_bounds(0x0EB3);
    EXPECT_EQ(am.x1 - am.x0, 0);
    EXPECT_EQ(am.y1 - am.y0, 0);
}

// Malformed UTF-8 reads as U+0000 and never stops a run; measuring matches drawing either way.
TEST_F(font_glyph_cache_test, utf8_measures_and_draws_as_its_code_points) {
    font_glyph_cache cache(sans.record, 0);
    // The field as_read lists the code points the bytes must decode to. A bad byte gives one
    // U+0000 and reading goes on with the next byte, so E0 followed by "ab" is 0, a, b. A sequence
    // cut off by the end of the text gives a single U+0000 for its two bytes.
    struct row {
        const char* name;
        std::string text;
        std::u32string as_read;
    } rows[] = {
        {"continuation byte", "a\x80z", {U'a', 0, U'z'}},
        {"broken sequence",
         "\xE0"
         "ab",
         {0, U'a', U'b'}},
        {"cut off at the end", "ab\xE0\xB8", {U'a', U'b', 0}},
        {"c1 control", "a\xC2\x85z", {U'a', 0x85, U'z'}},
        {"mark cluster", "x\xCC\x81y", {U'x', 0x301, U'y'}},
        {"invalid lead byte", "\xFFq\xC0", {0, U'q', 0}},
    };
    for (const row& r : rows) {
        // Both forms go through the same cache, so any difference in batches, positions, colours
        // or glyph counts comes from how the bytes were decoded.
        glyph_recording_context bytes, code_points;
        cache.draw_run(bytes, {0, 0}, substring(r.text), style());
        cache.draw_run(code_points, {0, 0}, u32_range(r.as_read), style());
        ASSERT_EQ(bytes.glyph_calls.size(), code_points.glyph_calls.size()) << r.name;
        for (std::size_t i = 0; i < bytes.glyph_calls.size(); ++i) {
            EXPECT_EQ(bytes.glyph_calls[i].origin.x, code_points.glyph_calls[i].origin.x) << r.name;
            EXPECT_EQ(bytes.glyph_calls[i].color, code_points.glyph_calls[i].color) << r.name;
            EXPECT_EQ(bytes.glyph_calls[i].glyphs.size(), code_points.glyph_calls[i].glyphs.size()) << r.name;
        }
        // Widths are compared too, because measuring and drawing must split malformed text in the
        // same places or a caret would drift from the glyphs.
        EXPECT_EQ(cache.text_width(substring(r.text)), cache.text_width(u32_range(r.as_read))) << r.name;
    }
}

// The text mixes the special cases: a punctuation run, a combining mark, the Lao AM vowel, a tab,
// a control, a no-break space and a flag made of two code points. Each must be found in the cache
// the second time.
TEST_F(font_glyph_cache_test, measuring_or_drawing_a_text_again_shapes_nothing) {
    font_glyph_cache cache(mono.record, invisible_option::names | invisible_option::format_spaces);
    const std::string utf8 =
        "if (a => b) { x\xCC\x81 \xE0\xBA\x81\xE0\xBA\xB3\t\x01\xC2\xA0 \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 }";
    const std::u32string text = U"if (a => b) { x\u0301 \u0E81\u0EB3\t\u0001\u00A0 \U0001F1FA\U0001F1F8 }";
    text_run_style shown = style();
    shown.show_whitespace = true;
    // Measures and draws both forms, with and without white space dots, so both passes ask for
    // exactly the same layouts.
    auto pass = [&] {
        glyph_recording_context context;
        cache.text_width(substring(utf8));
        cache.text_width(u32_range(text));
        cache.draw_run(context, {0, 0}, substring(utf8), shown);
        cache.draw_run(context, {0, 0}, u32_range(text), style());
        cache.glyph_bounds('x');
    };
    pass();
    // Shows that the log does record shaping. Without this the empty log after the second pass
    // could be a counter that never worked.
    EXPECT_FALSE(mono.font().shaped.empty());
    mono.font().shaped.clear();
    pass();
    EXPECT_TRUE(mono.font().shaped.empty()) << mono.font().shaped.size();
}

// A punctuation run must not take a code point that measuring keeps in a cluster with the mark or
// joiner after it: here the joiner shows as "<ZWJ>" when drawn alone.
TEST_F(font_glyph_cache_test, punctuation_runs_leave_extended_code_points_to_their_clusters) {
    // Both options are needed for the test: format_spaces makes the joiner invisible and names
    // turns it into "<ZWJ>", whose width would stand out if it were drawn outside its cluster.
    font_glyph_cache cache(mono.record, invisible_option::names | invisible_option::format_spaces);
    const struct {
        std::string utf8;
        std::u32string text;
    } rows[] = {
        {"a ==\xE2\x80\x8Dz", U"a ==\u200Dz"},
        {"x=>\xCC\xB8y", U"x=>\u0338y"},
        {"(=>=\xCC\x81)", U"(=>=\u0301)"},
    };
    // In "a ==" plus joiner, a run that took both signs would leave the joiner to be drawn alone
    // as five glyphs. The run has to stop before the second sign, which belongs to the joiner's
    // cluster.
    for (const auto& r : rows) {
        glyph_recording_context bytes, code_points;
        cache.draw_run(bytes, {0, 0}, substring(r.utf8), style());
        cache.draw_run(code_points, {0, 0}, u32_range(r.text), style());
        const test_support::glyph_call& last_byte_call = bytes.glyph_calls.back();
        const test_support::glyph_call& last_code_point_call = code_points.glyph_calls.back();
        // The runs start at x 0, so the right edge of the last call is the whole drawn width. It
        // must equal the measured width, which fails as soon as the two split the text
        // differently.
        EXPECT_FLOAT_EQ(cache.text_width(substring(r.utf8)), last_byte_call.origin.x + last_byte_call.width)
            << r.utf8;
        EXPECT_FLOAT_EQ(cache.text_width(u32_range(r.text)),
                        last_code_point_call.origin.x + last_code_point_call.width)
            << r.utf8;
    }
}

TEST_F(font_glyph_cache_test, long_clusters_draw_by_themselves_after_pending_spaces) {
    font_glyph_cache cache(sans.record, 0);
    // q with 31 marks (none of them composes with it): one cluster of 32 glyphs, too long for a
    // batch.
    std::u32string text = U" q";
    text.append(31, U'\u0301');
    text += U"b";
    glyph_recording_context context;
    cache.draw_run(context, {4, 0}, u32_range(text), style());
    ASSERT_EQ(context.glyph_calls.size(), 2u);
    EXPECT_EQ(context.glyph_calls[0].glyphs.size(), 32u);
    // The cluster starts one space to the right of the run's 4. Dropping the pending advance would
    // put it at 4.
    EXPECT_DOUBLE_EQ(context.glyph_calls[0].origin.x, 4 + double(cache.advance(' ')));
    // The b after the cluster begins at the cluster's right edge, so a cluster drawn by itself
    // moves the pen just as a batch does.
    EXPECT_DOUBLE_EQ(context.glyph_calls[1].origin.x,
                     4 + double(cache.advance(' ')) + double(context.glyph_calls[0].width));
}

// The same clip range of 2 to 30 leads to two different calls: a UTF-8 run fades at the clip
// edges, while a run of code points is cut there. Changing one path does not change the other.
TEST_F(font_glyph_cache_test, clipped_runs_fade_utf8_and_cut_code_points) {
    font_glyph_cache cache(sans.record, 0);
    text_run_style clipped = style();
    clipped.clip = true;
    clipped.clip_start = 2;
    clipped.clip_end = 30;
    glyph_recording_context context;
    cache.draw_run(context, {0, 0}, substring("abc"), clipped);
    cache.draw_run(context, {0, 0}, u32_range(std::u32string(U"abc")), clipped);
    ASSERT_EQ(context.glyph_calls.size(), 2u);
    EXPECT_EQ(context.glyph_calls[0].operation, "draw_glyphs_faded");
    EXPECT_EQ(context.glyph_calls[1].operation, "draw_glyphs_clipped");
    EXPECT_NE(context.calls()[0].arguments.find("fade=2-30"), std::string::npos);
    EXPECT_NE(context.calls()[1].arguments.find("x=2-30"), std::string::npos);
}

// A cache adds one use to its record while it lives and gives it back when destroyed. The cache
// from font_glyph_cache_for is different: repeated calls for a record return the same object, with
// options 0.
TEST_F(font_glyph_cache_test, caches_hold_a_use_of_the_record_and_the_shared_one_is_per_record) {
    const std::int32_t before = sans.record.use_count;
    {
        font_glyph_cache cache(sans.record, 0);
        EXPECT_EQ(sans.record.use_count, before + 1);
    }
    EXPECT_EQ(sans.record.use_count, before);
    px_font* record = px_get_font("DejaVu Sans", 12, font_option::directwrite);
    EXPECT_EQ(&font_glyph_cache_for(*record), &font_glyph_cache_for(*record));
    EXPECT_EQ(font_glyph_cache_for(*record).options(), 0u);
    px_font* other = px_get_font("DejaVu Sans Mono", 12, font_option::directwrite);
    EXPECT_NE(&font_glyph_cache_for(*other), &font_glyph_cache_for(*record));

    glyph_recording_context context;
    // The return value is the advance, so a caller can move its own pen by it without measuring
    // the character again.
    const float drawn = font_glyph_cache_for(*record).draw_code_point(context, {3, 4}, ink, 0x2026);
    ASSERT_EQ(context.glyph_calls.size(), 1u);
    EXPECT_EQ(drawn, font_glyph_cache_for(*record).advance(0x2026));
}

} // namespace
