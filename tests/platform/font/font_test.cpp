// Platform fonts and font lookup against the DejaVu faces only (see fonts/fonts.conf): metrics,
// shaping with HarfBuzz's ligatures, fallback faces, glyph boxes and pixels, the simple kind, and the
// font records.
#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "platform/font/font_rendering_params.h"
#include "platform/fx_font.h"
#include "platform/pixel_snap.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// DejaVu's design metrics (units per em 2048): Windows ascent 1901 and descent 483, no line gap.
constexpr double dejavu_upem = 2048, dejavu_ascent = 1901, dejavu_descent = 483;

// Points fontconfig at the configuration in the source tree, so lookups do not depend on the
// desktop's own setup. The suite hook runs once, ahead of every test of the fixture, and the final
// 1 replaces a value inherited from the environment.
class font_test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before the first fontconfig call of the process.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    }
};

// Keeps a layout alive while a test reads its glyphs. The index is not checked here, so the tests
// compare the count first. A reference from the operator lasts only as long as the holder, which
// is why a temporary may be read only within the same expression.
struct layout_holder {
    fx_layout_ptr layout;
    explicit layout_holder(fx_layout_ptr l) : layout(std::move(l)) {}
    const fx_glyph& operator[](std::uint32_t i) const { return layout->glyphs()[i]; }
    fx_layout* operator->() const { return layout.get(); }
};

layout_holder shape(fx_font& font, const std::string& text) {
    return layout_holder(font.shape_utf8(text.data(), text.size()));
}

// The list is in glyph order, which is visual order, so right-to-left text gives falling indices.
// Glyphs that continue a cluster appear as fx_no_text_index.
std::vector<std::uint32_t> text_indices(const layout_holder& layout) {
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < layout->count; ++i)
        indices.push_back(layout[i].text_index);
    return indices;
}

// HarfBuzz itself, shaping with the face file directly: the oracle for glyphs and clusters.
struct hb_reference {
    std::vector<std::uint32_t> glyphs;
    // These are byte offsets into the UTF-8 text. They equal code point indices only while the
    // text is ASCII, as "office" is.
    std::vector<std::uint32_t> clusters;
};

// The font keeps HarfBuzz's default scale and only one feature is set, so the result depends on
// the face file, the text and the liga switch. The whole text is shaped as a single run, which
// suits text of one script and direction only.
hb_reference shape_with_harfbuzz(const char* file, const std::string& text, bool liga) {
    hb_blob_t* blob = hb_blob_create_from_file(file);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    // HarfBuzz needs a direction before it can shape; this derives it, with the script and the
    // language, from the buffer's contents.
    hb_buffer_guess_segment_properties(buffer);
    // The range from 0 to the largest unsigned value makes the feature cover the whole text.
    hb_feature_t feature{hb_tag_from_string("liga", -1), liga ? 1u : 0u, 0, static_cast<unsigned>(-1)};
    hb_shape(font, buffer, &feature, 1);
    unsigned n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
    hb_reference reference;
    for (unsigned i = 0; i < n; ++i) {
        reference.glyphs.push_back(infos[i].codepoint);
        reference.clusters.push_back(infos[i].cluster);
    }
    // The glyph infos point into the buffer, so they had to be copied into the result before this
    // call.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return reference;
}

// The reference shapers read this file directly, past fontconfig, so it must be the same face that
// the name "DejaVu Sans" resolves to. HarfBuzz returns an empty blob for a file it cannot read, so
// a missing file shows up as mismatched glyphs.
constexpr const char* dejavu_sans_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST_F(font_test, metrics_follow_the_design_metrics_rounded_at_the_size) {
    for (float size : {9.0f, 12.0f, 13.5f, 20.0f}) {
        auto font = create_direct_write_font("DejaVu Sans", size, font_option::directwrite);
        ASSERT_TRUE(font);
        const fx_metrics m = font->metrics();
        // Pixels per design unit. At size 12 the ascent is 1901 × 12 / 2048 = 11.14, rounded to
        // 11, the descent 2.83 becomes 3 and the line height 13.97 becomes 14.
        const double s = size / dejavu_upem;
        EXPECT_EQ(m.ascent, std::round(dejavu_ascent * s)) << size;
        EXPECT_EQ(m.descent, std::round(dejavu_descent * s)) << size;
        EXPECT_EQ(m.line_height, std::round((dejavu_ascent + dejavu_descent) * s)) << size;
        // The three values are rounded separately, so the gap can be negative. At size 20 they are
        // 18.56, 4.72 and 23.28, which round to 19, 5 and 23 and leave a gap of -1.
        EXPECT_EQ(m.line_gap, m.line_height - m.ascent - m.descent) << size;
    }
}

TEST_F(font_test, office_shapes_with_harfbuzz_ligatures_unless_turned_off) {
    const hb_reference with_liga = shape_with_harfbuzz(dejavu_sans_file, "office", true);
    const hb_reference without_liga = shape_with_harfbuzz(dejavu_sans_file, "office", false);
    // Without this check the test would prove nothing on a face that has no ligature, since both
    // references would then be the same.
    ASSERT_LT(with_liga.glyphs.size(), 6u) << "DejaVu Sans is expected to have an f-ligature";
    ASSERT_EQ(without_liga.glyphs.size(), 6u);

    auto font = create_direct_write_font("DejaVu Sans", 12, font_option::directwrite);
    const layout_holder ligated = shape(*font, "office");
    ASSERT_EQ(ligated->count, with_liga.glyphs.size());
    for (std::uint32_t i = 0; i < ligated->count; ++i) {
        // A glyph word holds the face number in its high 16 bits, 0 for the font's own face, and
        // the glyph index in the low 16. HarfBuzz knows only the index, so the two halves are
        // checked apart.
        EXPECT_EQ(ligated[i].glyph >> 16, 0u);
        EXPECT_EQ(ligated[i].glyph & 0xFFFF, with_liga.glyphs[i]) << i;
        // Each glyph here starts its own cluster, so it carries the cluster's first code point.
        EXPECT_EQ(ligated[i].text_index, with_liga.clusters[i]) << i;
    }
    auto plain = create_direct_write_font("DejaVu Sans", 12, font_option::directwrite | font_option::no_liga);
    const layout_holder separate = shape(*plain, "office");
    ASSERT_EQ(separate->count, 6u);
    EXPECT_EQ(text_indices(separate), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(separate[i].glyph & 0xFFFF, without_liga.glyphs[i]) << i;
    // Pen positions grow by the advances, and the width is their sum.
    for (std::uint32_t i = 1; i < 6; ++i)
        EXPECT_GT(separate[i].x, separate[i - 1].x);
    EXPECT_GT(separate->width, separate[5].x);
    // The height is the font's line height and not the extent of the ink, so it does not vary with
    // the letters.
    EXPECT_EQ(separate->height, plain->metrics().line_height);
    // Glyphs on the baseline have no vertical offset.
    EXPECT_EQ(separate[0].y, 0.0f);
}

TEST_F(font_test, pen_positions_are_harfbuzz_positions_in_design_units_scaled_to_the_size) {
    auto font = create_direct_write_font("DejaVu Sans", 16, font_option::directwrite | font_option::no_liga);
    // Letter pairs such as "Wa" and "To" are ones a face may kern, so the expected positions come
    // from HarfBuzz and not from adding up plain advances.
    const std::string text = "Wax To";
    const layout_holder layout = shape(*font, text);
    hb_blob_t* blob = hb_blob_create_from_file(dejavu_sans_file);
    hb_face_t* face = hb_face_create(blob, 0);
    // A new font is scaled to the face's units per em, so the positions below come out in design
    // units.
    hb_font_t* hb = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t no_liga{hb_tag_from_string("liga", -1), 0, 0, static_cast<unsigned>(-1)};
    hb_shape(hb, buffer, &no_liga, 1);
    unsigned n = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &n);
    ASSERT_EQ(layout->count, n);
    // At size 16 this is 16 / 2048 = 1/128, so an advance of 1024 units moves the pen by 8 pixels.
    const double s = 16.0 / dejavu_upem;
    double pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // The offset shifts this glyph alone. Only the advance moves the pen, so the offset must
        // not be carried into the next position. The tolerance covers the layout's float against
        // the double sum here.
        EXPECT_NEAR(layout[i].x, pen + positions[i].x_offset * s, 1e-3) << i;
        pen += positions[i].x_advance * s;
    }
    EXPECT_NEAR(layout->width, pen, 1e-3);
    // The positions array belongs to the buffer, so the buffer has to outlive the loop above.
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

TEST_F(font_test, a_character_the_face_lacks_comes_from_a_fallback_face) {
    // DejaVu Serif has no Hebrew; DejaVu Sans has.
    auto font = create_direct_write_font("DejaVu Serif", 12, font_option::directwrite);
    const layout_holder layout = shape(*font, "a\u05D0b\u05D1");
    ASSERT_EQ(layout->count, 4u);
    EXPECT_EQ(layout[0].glyph >> 16, 0u);
    // The second Hebrew letter below gets number 1 again: a fallback face keeps its number within
    // the font and is not added anew for each run.
    EXPECT_EQ(layout[1].glyph >> 16, 1u);
    EXPECT_EQ(layout[2].glyph >> 16, 0u);
    EXPECT_EQ(layout[3].glyph >> 16, 1u);
    EXPECT_NE(layout[1].glyph & 0xFFFF, 0u)
        << "the fallback face draws the letter, not its missing-glyph box";
    // Each Hebrew letter is a right-to-left run of length one, so reversing it changes nothing and
    // the indices still rise.
    EXPECT_EQ(text_indices(layout), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // The fallback face's glyphs have boxes and pixels of their own.
    vec2 origin, size;
    // The whole glyph word is passed, because the low half means nothing without the face number
    // in the high half.
    font->glyph_box(layout[1].glyph, 1.0f, origin, size);
    EXPECT_GT(size.x, 2);
    EXPECT_GT(size.y, 2);
    // A code point no installed face has stays with the font's own face.
    const layout_holder missing = shape(*font, "\u4E2D");
    ASSERT_EQ(missing->count, 1u);
    EXPECT_EQ(missing[0].glyph >> 16, 0u);
}

TEST_F(font_test, marks_continue_clusters_and_astral_characters_keep_code_point_indices) {
    auto font = create_direct_write_font("DejaVu Sans", 12, font_option::directwrite);
    // q has no precomposed form with the acute, so the mark stays a glyph of its own.
    const layout_holder layout = shape(*font, "q\u0301\U0001F600z");
    ASSERT_EQ(layout->count, 4u);
    // The code points are q 0, acute 1, the emoji 2 and z 3. Byte offsets would have given 3 for
    // the emoji and 7 for z. The acute belongs to the cluster of q, so its glyph carries no index.
    EXPECT_EQ(text_indices(layout), (std::vector<std::uint32_t>{0, fx_no_text_index, 2, 3}));
}

// One run shaped by HarfBuzz directly with the direction and script given: the oracle for text
// that the font must itemise and order by the bidirectional algorithm itself.
struct expected_run {
    // A half-open range of code points, so {3, 4} is the single code point 3.
    std::size_t start, end;
    bool right_to_left;
    hb_script_t script;
};

struct expected_glyph {
    std::uint32_t glyph;
    // In pixels from the start of the line, with the glyph's own offset included.
    double x;
    std::uint32_t text_index;
};

// Takes the runs in visual order and lets one pen run through all of them. The caller supplies the
// itemisation, so the bidirectional algorithm is not part of this reference and a mistake in the
// font's own splitting shows as a difference.
std::vector<expected_glyph> shape_runs_with_harfbuzz(const std::u32string& text,
                                                     const std::vector<expected_run>& runs, double size) {
    hb_blob_t* blob = hb_blob_create_from_file(dejavu_sans_file);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const double s = size / hb_face_get_upem(face);
    // Sets the scale to the units per em explicitly, so that s turns HarfBuzz's positions into
    // pixels.
    hb_font_set_scale(font, int(hb_face_get_upem(face)), int(hb_face_get_upem(face)));
    std::vector<expected_glyph> glyphs;
    double pen = 0;
    for (const expected_run& run : runs) {
        hb_buffer_t* buffer = hb_buffer_create();
        // The whole text is handed over with the run as a window into it. Arabic letters at a
        // run's edge can then see their neighbours, and the clusters are code point indices into
        // the full text, not into the run.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), int(text.size()),
                            unsigned(run.start), int(run.end - run.start));
        // For a right-to-left run HarfBuzz already returns the glyphs from left to right, so the
        // loop below needs no reversal and the cluster values simply fall.
        hb_buffer_set_direction(buffer, run.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        // A fixed language keeps the reference independent of the locale the tests run in.
        hb_buffer_set_language(buffer, hb_language_from_string("en-us", -1));
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned g = 0; g < n; ++g) {
            // Comparing with the glyph before works for rising and falling clusters alike. The
            // first glyph of a run always starts one, since clusters do not span runs.
            const bool starts = g == 0 || infos[g].cluster != infos[g - 1].cluster;
            glyphs.push_back({infos[g].codepoint, pen + positions[g].x_offset * s,
                              starts ? infos[g].cluster : fx_no_text_index});
            pen += positions[g].x_advance * s;
        }
        hb_buffer_destroy(buffer);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyphs;
}

// Looks the character up in the face's character map without any shaping, so a shaped form such as
// an Arabic initial differs from it. The result stays 0 when the face does not map the character.
std::uint32_t nominal_glyph(char32_t c) {
    hb_blob_t* blob = hb_blob_create_from_file(dejavu_sans_file);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font, c, &glyph);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyph;
}

// Every paragraph is laid out left to right, even one that begins with Hebrew. In the first row
// the Hebrew run therefore stays on the left, and the space after it runs left to right but keeps
// the Hebrew script, which makes {3, 4} a run of its own.
TEST_F(font_test, mixed_direction_text_is_shaped_by_direction_and_script_and_drawn_in_visual_order) {
    auto font = create_direct_write_font("DejaVu Sans", 12, font_option::directwrite);
    const hb_script_t hebrew = HB_SCRIPT_HEBREW, latin = HB_SCRIPT_LATIN, arabic = HB_SCRIPT_ARABIC;
    struct row {
        std::u32string text;
        std::vector<expected_run> runs; // visual order
        std::u32string visual;          // the code points left to right, where each has its own glyph
    } cases[] = {
        // Right to left first: its letters are reversed, the Latin after it is not.
        {U"\u05D0\u05D1\u05D2 abc",
         {{0, 3, true, hebrew}, {3, 4, false, hebrew}, {4, 7, false, latin}},
         U"\u05D2\u05D1\u05D0 abc"},
        {U"abc \u05D0\u05D1\u05D2", {{0, 4, false, latin}, {4, 7, true, hebrew}}, U"abc \u05D2\u05D1\u05D0"},
        // A number inside right-to-left text keeps its digits left to right.
        {U"\u05D0\u05D1 12 \u05D2\u05D3",
         {{5, 8, true, hebrew}, {3, 5, false, hebrew}, {0, 3, true, hebrew}},
         U"\u05D3\u05D2 12 \u05D1\u05D0"},
        // Arabic after Latin joins its letters (contextual forms) and lam-alef becomes one glyph.
        {U"abc \u0633\u0644\u0627\u0645", {{0, 4, false, latin}, {4, 8, true, arabic}}, U""},
        // Two paragraphs, each ordered on its own.
        {U"\u05D0\u05D1\n\u05D2\u05D3",
         {{0, 2, true, hebrew}, {2, 3, false, hebrew}, {3, 5, true, hebrew}},
         U"\u05D1\u05D0\n\u05D3\u05D2"},
    };
    for (const row& c : cases) {
        // The font takes UTF-8 and the reference takes code points, so both are derived from the
        // one text of the row. U+05D0 becomes D7 90: 0xC0 | 0x17, then 0x80 | 0x10. Three bytes
        // are the most this writes, so a row must stay below U+10000.
        const std::string utf8 = [&] {
            std::string out;
            for (char32_t cp : c.text) {
                if (cp < 0x80) {
                    out += char(cp);
                } else if (cp < 0x800) {
                    out += char(0xC0 | (cp >> 6));
                    out += char(0x80 | (cp & 0x3F));
                } else {
                    out += char(0xE0 | (cp >> 12));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                }
            }
            return out;
        }();
        const layout_holder layout = shape(*font, utf8);
        // The size has to match the one the font was created with, or every position would differ.
        const std::vector<expected_glyph> expected = shape_runs_with_harfbuzz(c.text, c.runs, 12);
        ASSERT_EQ(layout->count, expected.size()) << utf8;
        for (std::uint32_t i = 0; i < layout->count; ++i) {
            EXPECT_EQ(layout[i].glyph & 0xFFFF, expected[i].glyph) << utf8 << " glyph " << i;
            // The expected pen runs on across the runs, so a wrong advance or a run out of order
            // also shows in the glyphs after it.
            EXPECT_NEAR(layout[i].x, expected[i].x, 1e-3) << utf8 << " glyph " << i;
            EXPECT_EQ(layout[i].text_index, expected[i].text_index) << utf8 << " glyph " << i;
            if (i > 0)
                EXPECT_GE(layout[i].x, layout[i - 1].x) << utf8 << ": pens move left to right";
        }
        // Where every code point has its own glyph, the glyphs are the letters in visual order.
        if (!c.visual.empty() && c.visual.find(U'\n') == std::u32string::npos) {
            // This check does not depend on the reference shaper. The Arabic row leaves its visual
            // text empty because lam and alef share one glyph, and the row with two paragraphs is
            // kept out by its line break.
            ASSERT_EQ(layout->count, c.visual.size());
            for (std::uint32_t i = 0; i < layout->count; ++i)
                EXPECT_EQ(layout[i].glyph & 0xFFFF, nominal_glyph(c.visual[i])) << utf8 << " glyph " << i;
        }
    }
    // Joining forms, and the cluster of lam-alef starts at the lam.
    const layout_holder arabic_layout = shape(*font, "abc \u0633\u0644\u0627\u0645");
    ASSERT_EQ(arabic_layout->count, 7u) << "4 Latin glyphs, meem, lam-alef, seen";
    // Meem follows alef, which never joins forward, so it stays isolated; seen takes its initial form.
    EXPECT_EQ(arabic_layout[4].glyph & 0xFFFF, nominal_glyph(U'\u0645'));
    // Glyph 5 is the lam-alef ligature and glyph 6 the joined seen, so neither may be the plain
    // glyph of its letter.
    EXPECT_NE(arabic_layout[5].glyph & 0xFFFF, nominal_glyph(U'\u0644'));
    EXPECT_NE(arabic_layout[6].glyph & 0xFFFF, nominal_glyph(U'\u0633'));
    // In the text seen is 4, lam 5, alef 6 and meem 7, and the visual order reverses them. The
    // ligature reports the lam's 5, so 6 appears nowhere.
    EXPECT_EQ(text_indices(arabic_layout), (std::vector<std::uint32_t>{0, 1, 2, 3, 7, 5, 4}));
}

TEST_F(font_test, empty_and_malformed_text_give_empty_layouts) {
    auto font = create_direct_write_font("DejaVu Sans", 12, font_option::directwrite);
    // The rows are no text at all, a byte that never occurs in UTF-8, an overlong form of NUL and
    // an encoded surrogate. One bad byte empties the whole layout: the valid "ab" before it is not
    // kept.
    for (const std::string& text :
         {std::string(), std::string("ab\xFF"), std::string("\xC0\x80"), std::string("\xED\xA0\x80")}) {
        const layout_holder layout = shape(*font, text);
        EXPECT_EQ(layout->count, 0u);
        EXPECT_EQ(layout->width, 0.0f);
        // The height stays a full line, so an empty line of text still takes up its room.
        EXPECT_EQ(layout->height, font->metrics().line_height);
    }
}

// Renders a glyph into its own box and reports the distinct pixel values found.
std::vector<std::uint32_t> render_into_box(fx_font& font, std::uint32_t glyph, float scale, rgba8 color,
                                           vec2* box_size = nullptr) {
    vec2 origin, size;
    font.glyph_box(glyph, scale, origin, size);
    if (box_size)
        *box_size = size;
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    // The filler is neither opaque nor a valid premultiplied colour, so a pixel that the
    // rasteriser leaves untouched fails the callers' checks.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0x12345678u);
    // The origin from glyph_box places the glyph within its box, so the box's corner falls on
    // pixel (0, 0) of the buffer.
    font.rasterize_glyph(glyph, origin, scale, {pixels.data(), width, height, width}, color, 0);
    return pixels;
}

TEST_F(font_test, rasterised_glyphs_follow_the_antialias_option) {
    struct mode_case {
        theme_font_options options;
        const char* name;
    };
    for (const mode_case& mode : {mode_case{0, "lcd"}, mode_case{font_option::gray_antialias, "gray"},
                                  mode_case{font_option::no_antialias, "mono"}}) {
        auto font = create_direct_write_font("DejaVu Sans", 14, font_option::directwrite | mode.options);
        const layout_holder layout = shape(*font, "W");
        const std::vector<std::uint32_t> pixels =
            render_into_box(*font, layout[0].glyph, 1.0f, rgba8{0xFFFFFF});
        // White ink on black makes the channels read as coverage. Unequal channels mean subpixel
        // rendering, and a value strictly between 0 and 255 means a smoothed edge.
        bool any_ink = false, any_colour_fringe = false, any_partial = false;
        for (std::uint32_t p : pixels) {
            ASSERT_EQ(p >> 24, 0xFFu) << mode.name << ": every pixel of the box is written, opaque";
            const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            any_ink |= (r | g | b) != 0;
            any_colour_fringe |= r != g || g != b;
            any_partial |= (r != 0 && r != 255);
        }
        EXPECT_TRUE(any_ink) << mode.name;
        // Testing for equality covers both directions: fringes must appear in the lcd mode and
        // must be absent from the other two.
        EXPECT_EQ(any_colour_fringe, mode.options == 0) << mode.name;
        EXPECT_EQ(any_partial, mode.options != font_option::no_antialias) << mode.name;
    }
    // The ink colour is a COLORREF (red in the low byte): red ink leaves green and blue at zero.
    auto gray =
        create_direct_write_font("DejaVu Sans", 14, font_option::directwrite | font_option::gray_antialias);
    const layout_holder layout = shape(*gray, "W");
    // In the pixels red sits in bits 16 to 23, the reverse of the ink value, so the low 16 bits
    // hold green and blue.
    for (std::uint32_t p : render_into_box(*gray, layout[0].glyph, 1.0f, rgba8{0x0000FF}))
        EXPECT_EQ(p & 0xFFFF, 0u);
}

TEST_F(font_test, glyph_boxes_hold_the_ink_and_grow_with_the_scale) {
    auto font =
        create_direct_write_font("DejaVu Sans", 12, font_option::directwrite | font_option::gray_antialias);
    // The letters include descenders and a combining mark above a capital, so the box is tried
    // well below and above the usual letter height.
    const layout_holder layout = shape(*font, "gMjQ\u0301");
    for (std::uint32_t i = 0; i < layout->count; ++i) {
        for (float scale : {1.0f, 1.5f, 2.0f}) {
            vec2 origin, size;
            font->glyph_box(layout[i].glyph, scale, origin, size);
            // Drawn into a larger canvas at the box's place, no ink may fall outside the box.
            constexpr int margin = 16;
            const int width = static_cast<int>(size.x) + 2 * margin,
                      height = static_cast<int>(size.y) + 2 * margin;
            // The canvas starts at zero, and the background a glyph is drawn on may be opaque
            // black. The count below therefore masks out the alpha and takes only the colour bits
            // as ink.
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
            // Moving the origin by the margin puts the box's corner at (16, 16), which leaves 16
            // pixels on every side to catch stray ink.
            font->rasterize_glyph(layout[i].glyph, {origin.x + margin, origin.y + margin}, scale,
                                  {pixels.data(), width, height, width}, rgba8{0xFFFFFF}, 0);
            int inside = 0, outside = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (!(pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF))
                        continue;
                    const bool in_box =
                        x >= margin && x < margin + size.x && y >= margin && y < margin + size.y;
                    (in_box ? inside : outside) += 1;
                }
            }
            EXPECT_GT(inside, 0) << "glyph " << i << " scale " << scale;
            EXPECT_EQ(outside, 0) << "glyph " << i << " scale " << scale;
        }
        vec2 origin, size1, size2;
        font->glyph_box(layout[i].glyph, 1.0f, origin, size1);
        // The origin is overwritten by this call; only the two sizes are compared.
        font->glyph_box(layout[i].glyph, 2.0f, origin, size2);
        EXPECT_GT(size2.x, size1.x);
        EXPECT_GT(size2.y, size1.y);
    }
}

TEST_F(font_test, colour_glyphs_rasterise_in_their_own_premultiplied_colours) {
    auto font = create_direct_write_font("Noto Color Emoji", 20, font_option::directwrite);
    ASSERT_TRUE(font);
    // The \U escape takes exactly eight hex digits, so the A is a second character after the
    // emoji. Only glyph 0 is examined.
    const layout_holder layout = shape(*font, "\U0001F600A");
    ASSERT_GE(layout->count, 1u);
    EXPECT_TRUE(font->is_color_glyph(layout[0].glyph));
    auto plain = create_direct_write_font("DejaVu Sans", 20, font_option::directwrite);
    // The same character asked of DejaVu Sans is an ordinary glyph, so the answer goes by the face
    // and not by the code point.
    EXPECT_FALSE(plain->is_color_glyph(shape(*plain, "\U0001F600")[0].glyph));

    vec2 origin, size;
    font->glyph_box(layout[0].glyph, 1.0f, origin, size);
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    ASSERT_GT(width, 10);
    ASSERT_GT(height, 10);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0x12345678u);
    // The ink is white, so any colour found in the pixels must come from the glyph itself.
    font->rasterize_glyph(layout[0].glyph, origin, 1.0f, {pixels.data(), width, height, width},
                          rgba8{0xFFFFFF}, 0);
    int opaque = 0, coloured = 0, transparent = 0;
    for (std::uint32_t p : pixels) {
        const std::uint32_t a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        // With premultiplied colour no channel can exceed the alpha. The filler, with alpha 0x12
        // and red 0x34, breaks this as well, so it also proves that every pixel was written.
        ASSERT_LE(std::max({r, g, b}), a) << "premultiplied";
        opaque += a == 255;
        transparent += a == 0;
        coloured += r != g || g != b;
    }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(coloured, 20);
    EXPECT_GT(transparent, 0) << "around the face the bitmap stays clear";
    // The emoji is drawn at the requested size, not at its strike's: its ink spans about 20 pixels.
    int left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<std::size_t>(y) * width + x] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_NEAR(right - left + 1, 20, 4);
}

TEST_F(font_test, simple_kind_measures_each_code_point_in_whole_pixels) {
    auto font = create_gdi_font("DejaVu Sans", 12, font_option::gdi);
    const fx_metrics m = font->metrics();
    EXPECT_EQ(m.ascent, std::round(dejavu_ascent * 12 / dejavu_upem));
    EXPECT_EQ(m.descent, std::round(dejavu_descent * 12 / dejavu_upem));
    // Here the line height is the sum of the two rounded values, so there is never a line gap. The
    // other kind rounds the height on its own.
    EXPECT_EQ(m.line_height, m.ascent + m.descent);

    const layout_holder layout = shape(*font, "office\U0001F600");
    ASSERT_EQ(layout->count, 7u) << "no ligatures: one glyph per code point";
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(layout[i].text_index, i);
        EXPECT_EQ(layout[i].y, 0.0f);
        EXPECT_EQ(layout[i].x, std::floor(layout[i].x)) << "whole-pixel advances";
    }
    // The glyph word of this kind is the code point itself. It has no face number in its high
    // half, as 0x1F600 needs more than 16 bits.
    EXPECT_EQ(layout[0].glyph, static_cast<std::uint32_t>('o'));
    EXPECT_EQ(layout[6].glyph, 0x1F600u);

    const float two_letters = shape(*font, "ab")->width;
    // A sequence that can no longer become valid is malformed even when the text ends inside it.
    for (const char* text : {"ab\xFF", "ab\xC0", "ab\xED\xA0"}) {
        const layout_holder malformed = shape(*font, text);
        // The glyphs are dropped but the width still counts the letters measured before the bad
        // byte. The shaping kind reports a width of 0 for the same text.
        EXPECT_EQ(malformed->count, 0u) << text;
        EXPECT_EQ(malformed->width, two_letters) << text;
    }
    // E2 82 could still grow into a valid three-byte character, so it counts as cut off and not as
    // malformed: the tail is ignored and the two letters keep their glyphs.
    const layout_holder cut_off = shape(*font, "ab\xE2\x82");
    EXPECT_EQ(cut_off->count, 2u);
    EXPECT_EQ(cut_off->width, two_letters);
}

TEST_F(font_test, simple_kind_glyph_box_is_fixed_per_font) {
    auto font = create_gdi_font("DejaVu Sans", 12, font_option::gdi);
    // The sizes expected below rest on this sum of 11 + 3, so a different face would fail here
    // first.
    ASSERT_EQ(font->metrics().ascent + font->metrics().descent, 14.0f);
    // 1.25 × 14 = 17.5 reaches 16, so c = 32.
    for (const auto& [scale, width, height] : {std::tuple{1.0f, 64.0, 32.0}, std::tuple{1.5f, 96.0, 48.0}}) {
        // The origin starts at 5 so that the zeros below show that glyph_box wrote it.
        vec2 origin{5, 5}, size;
        font->glyph_box('A', scale, origin, size);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        // The box is 2c wide and c high, times the scale: 64 by 32 at 1, and 96 by 48 at 1.5.
        EXPECT_EQ(size.x, width);
        EXPECT_EQ(size.y, height);
    }
    // Drawing at 1.5 uses a larger size than at 1: more ink.
    auto ink_at = [&](float scale) {
        vec2 size;
        // Only pixels more than half covered are counted, so faint edges do not decide the
        // comparison.
        int ink = 0;
        for (std::uint32_t p : render_into_box(*font, 'W', scale, rgba8{0xFFFFFF}, &size))
            ink += (p & 0xFF) > 128;
        return ink;
    };
    const int ink1 = ink_at(1.0f), ink15 = ink_at(1.5f);
    EXPECT_GT(ink1, 0);
    EXPECT_GT(ink15, ink1);
    EXPECT_EQ(ink_at(1.5f), ink15) << "the scaled size is kept and reused";
}

TEST_F(font_test, ui_scale_changes_the_shaping_size_but_never_shrinks_the_simple_kind) {
    const float base_dw = create_direct_write_font("DejaVu Sans", 20, 0x20)->metrics().line_height;
    const float base_gdi = create_gdi_font("DejaVu Sans", 20, 0x40)->metrics().line_height;
    // The scale is shared by the whole process. Each line height is therefore read while its scale
    // is in force, and the value is put back to 1.0 before anything is checked, so later tests
    // start from the normal scale.
    ui_scale = 0.75;
    const float small_dw = create_direct_write_font("DejaVu Sans", 20, 0x20)->metrics().line_height;
    const float small_gdi = create_gdi_font("DejaVu Sans", 20, 0x40)->metrics().line_height;
    ui_scale = 2.0;
    const float large_gdi = create_gdi_font("DejaVu Sans", 20, 0x40)->metrics().line_height;
    ui_scale = 1.0;
    // The shaping size is 20 × 0.75 = 15, and 2384 × 15 / 2048 = 17.46 rounds to 17, against 23 at
    // full scale.
    EXPECT_EQ(small_dw, std::round((dejavu_ascent + dejavu_descent) * 15 / dejavu_upem));
    EXPECT_EQ(small_gdi, base_gdi);
    EXPECT_EQ(base_dw, std::round((dejavu_ascent + dejavu_descent) * 20 / dejavu_upem));
    // The height is rounded to whole pixels at each size, so doubling the scale need not double it
    // exactly.
    EXPECT_NEAR(large_gdi, 2 * base_gdi, 1.0);
}

TEST_F(font_test, em_metrics_tell_monospace_faces) {
    auto mono = create_direct_write_font("DejaVu Sans Mono", 12, 0x20);
    auto sans = create_direct_write_font("DejaVu Sans", 12, 0x20);
    EXPECT_TRUE(font_em_metrics(*mono).monospace);
    EXPECT_FALSE(font_em_metrics(*sans).monospace);
    EXPECT_GT(sans->char_width, 0);
    // The em width is the width of a shaped capital M.
    EXPECT_EQ(font_em_metrics(*sans).char_width, shape(*sans, "M")->width);
}

TEST_F(font_test, font_records_are_cached_per_request) {
    px_font* a = px_get_font("DejaVu Sans", 12, 0);
    px_font* b = px_get_font("DejaVu Sans", 12, 0);
    EXPECT_EQ(a, b);
    // The count is exact, so another test in the same process that requested this face, size and
    // flags earlier would upset it.
    EXPECT_EQ(a->use_count, 2);
    // Flags of 0 name no kind of font, and the record then stores the shaping kind.
    EXPECT_EQ(a->flags, font_option::directwrite);
    EXPECT_EQ(a->name, "DejaVu Sans");
    // Size and flags are part of the key, so changing either one gives another record.
    EXPECT_NE(px_get_font("DejaVu Sans", 13, 0), a);
    EXPECT_NE(px_get_font("DejaVu Sans", 12, font_option::bold), a);

    // "gdi" keeps the shaping kind off: glyph words are code points.
    px_font* simple = px_get_font("DejaVu Sans", 12, font_option::gdi);
    EXPECT_EQ(simple->flags, font_option::gdi);
    layout_holder layout(simple->font->shape_utf8("A", 1));
    EXPECT_EQ(layout[0].glyph, static_cast<std::uint32_t>('A'));

    px_font* system = px_get_font("system", 12, 0x20);
    // The record keeps the name it was asked for, although the line height below is that of DejaVu
    // Sans.
    EXPECT_EQ(system->name, "system");
    EXPECT_TRUE(px_font_exists("system"));
    EXPECT_EQ(font_line_height(*system), std::round((dejavu_ascent + dejavu_descent) * 12 / dejavu_upem));
    EXPECT_GT(font_text_width(*system, "office"), 0);
}

TEST_F(font_test, face_names_resolve_against_installed_faces) {
    struct resolve_case {
        const char* face;
        const char* resolved;
    };
    // A match comes back in the spelling of the request, as the lower-case row shows. Bold is the
    // one weight word removed here, with either a space or a hyphen before it, because a family
    // carries its bold face with it.
    const resolve_case cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"dejavu sans", "dejavu sans"},
        {"DejaVu Sans Bold", "DejaVu Sans"}, // a bold face resolves to its family
        {"DejaVu Sans-BOLD", "DejaVu Sans"},
        {"DejaVu Sans Light", ""}, // other weights must be installed under their own name
        {"No Such Face", ""},
        {"Consolas", "monospace"}, // the platform's stand-ins for default faces
        {"Segoe UI", "sans-serif"},
        {"monospace", "monospace"},
    };
    for (const resolve_case& c : cases)
        EXPECT_EQ(resolve_font_face(c.face), c.resolved) << c.face;
    EXPECT_TRUE(px_font_exists("DejaVu Serif"));
    EXPECT_FALSE(px_font_exists("No Such Face"));
    EXPECT_EQ(font_family_name("DejaVu Sans Bold"), "DejaVu Sans");
}

// A missing face is drawn with the generic family fontconfig's configuration files it under, so that
// an HTML document's serif text ("Times") is set in the desktop's serif face, not in monospace.
TEST_F(font_test, a_missing_face_falls_back_to_its_generic_family_and_says_so_once) {
    struct fallback_case {
        const char* face;
        // True when the face is wanted for the interface itself, which overrides the generic
        // family of the name.
        bool system;
        const char* fallback;
    };
    // A name that the configuration files under no generic family falls to sans-serif.
    const fallback_case cases[] = {
        {"Times", false, "serif"},
        {"Helvetica", false, "sans-serif"},
        {"Courier", false, "monospace"},
        {"Consolas", false, "monospace"},
        {"No Such Face", false, "sans-serif"},
        {"Times", true, "sans-serif"}, // the interface face stays a sans-serif one
    };
    for (const fallback_case& c : cases)
        EXPECT_EQ(missing_font_fallback(c.face, c.system), c.fallback) << c.face;

    // The capture has to start before the first request for Times, because the message is written
    // only once. The three requests differ in size or kind, so they also show that the notice goes
    // by the face name and not by the record.
    test_support::log_capture log;
    px_font* font = px_get_font("Times", 12, 0);
    px_get_font("Times", 14, 0);
    px_get_font("Times", 12, font_option::gdi);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"font face \"Times\" could not be found, defaulting to \"serif\""});
    auto serif = create_direct_write_font("serif", 12, 0x20);
    EXPECT_FALSE(font_em_metrics(*font->font).monospace);
    // Equal em widths show that the record named Times really draws with the serif family.
    EXPECT_EQ(font_em_metrics(*font->font).char_width, font_em_metrics(*serif).char_width);
}

} // namespace
