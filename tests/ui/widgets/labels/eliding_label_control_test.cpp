// Eliding labels with the DejaVu faces: the end rule over random widths (never wider than the label,
// an exact fit drawn whole, whole clusters only), what is drawn, and the tool tip that waits for an
// elided text.
#include "ui/widgets/labels/eliding_label_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "core/text/grapheme.h"
#include "core/text/unicode.h"
#include "platform/font/font_lookup.h"
#include "render/support/recording_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

using eliding_label_control_test = widget_font_test;

// These tests check two ways of shortening text, one cutting at the end and one thinning out a
// path, and how a label uses the result. Expected widths come from the glyph cache of the label's
// own font, so they use the same advances as the elision functions under test. Drawing is what
// decides whether a label counts as elided, so the tool tip test draws before it asks.
const std::string ellipsis = "\xE2\x80\xA6";

SP<eliding_label_control> eliding(const std::string& text) {
    SP<eliding_label_control> l(new eliding_label_control(text));
    l->elide_at_end = true;
    return l;
}

// Taking the cache from the label ties the test to whatever font the label really has.
font_glyph_cache& glyphs_of(eliding_label_control& l) {
    return font_glyph_cache_for(*l.font().font());
}

unsigned test_seed() {
    // A seed from the environment replays a failed run, whose messages print the seed. Without it
    // the widths are the same on each run with the same library.
    if (const char* given = std::getenv("CORVANE_TEST_SEED"))
        return unsigned(std::strtoul(given, nullptr, 10));
    return 20261214;
}

TEST_F(eliding_label_control_test, end_elision_never_overflows_and_keeps_a_prefix_of_whole_clusters) {
    // The label is empty because it only supplies the font; the texts go straight to the elision
    // function.
    const SP<eliding_label_control> l = eliding("");
    font_glyph_cache& glyphs = glyphs_of(*l);
    // Elision reserves the ellipsis advance rounded up. With an advance of 10.4, a width of 10.8
    // is still below the reserve of 11 and leaves the ellipsis alone.
    const double e = std::ceil(glyphs.advance(0x2026));
    // The third text holds an e with a separate combining accent and a thumb with a skin tone,
    // both clusters of two code points that a cut must not split.
    const std::string texts[] = {
        "src/corvane/operations/graph/commit_graph.cpp",
        "Merge branch 'main' into feature/élan",
        "e\xCC\x81t\xC3\xA9 WWW iii \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD done",
        "W",
        "",
    };
    const unsigned seed = test_seed();
    std::mt19937 random(seed);
    for (const std::string& text : texts) {
        const double full = glyphs.text_width(substring(text));
        std::uniform_real_distribution<double> width(0, full + 20);
        for (int i = 0; i < 300; ++i) {
            // The first round uses the exact width, where the text must stay whole. The others are
            // random in quarter units, so 10.13 becomes 10.25.
            const double available = i == 0 ? full : std::round(width(random) * 4) / 4;
            const std::string shown = elide_text_end(glyphs, text, available);
            const std::string where =
                text + " in " + std::to_string(available) + " (seed " + std::to_string(seed) + ")";
            // The range runs 20 units past the full width, so some rounds land here and must
            // return the text without an ellipsis.
            if (full <= available) {
                EXPECT_EQ(shown, text) << where;
                continue;
            }
            // This stops the test before the subtraction below, which would wrap around for a
            // result shorter than the ellipsis.
            ASSERT_GE(shown.size(), ellipsis.size()) << where;
            ASSERT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << where;
            const std::string prefix = shown.substr(0, shown.size() - ellipsis.size());
            EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << where;
            // Cut between clusters: the rest starts a cluster of its own.
            if (!prefix.empty())
                EXPECT_EQ(grapheme_count(substring(prefix)) +
                              grapheme_count(substring(text.substr(prefix.size()))),
                          grapheme_count(substring(text)))
                    << where;
            if (available >= e)
                EXPECT_LE(glyphs.text_width(substring(shown)), available) << where;
            else
                EXPECT_EQ(shown, ellipsis) << where;
        }
    }
}

TEST_F(eliding_label_control_test, a_prefix_is_kept_when_only_the_last_cluster_overflows) {
    const SP<eliding_label_control> l = eliding("");
    font_glyph_cache& glyphs = glyphs_of(*l);
    // A last cluster wider than "…": "ii…" fits where the whole text does not.
    std::string wide;
    // The widest candidate is picked by measuring, so the test does not depend on one letter's
    // width in this face.
    for (const char* candidate : {"W", "m", "\xE2\x80\x94", "\xD0\x96", "\xE2\x9F\xB7"}) {
        if (wide.empty() || glyphs.text_width(substring(candidate)) > glyphs.text_width(substring(wide)))
            wide = candidate;
    }
    const std::string text = "ii" + wide;
    // A quarter unit too little is enough to rule out the whole text.
    const double available = glyphs.text_width(substring(text)) - 0.25;
    // Checks the premise first. If "ii" is 6 wide, the last cluster 12 and the reserve 11, then
    // 17.75 is available and 17 is needed.
    ASSERT_GE(available, glyphs.text_width(substring("ii")) + std::ceil(glyphs.advance(0x2026)));
    EXPECT_EQ(elide_text_end(glyphs, text, available), "ii" + ellipsis);
}

TEST_F(eliding_label_control_test, measures_the_whole_text_and_draws_the_shortened_one) {
    const SP<eliding_label_control> l = eliding("A caption that will not fit");
    // The offered width of 10 does not shrink the preferred size, which describes the whole text.
    const measure_result m = l->measure({10, 10});
    const fx_layout_ptr shaped = l->font().font()->font->shape_utf8(l->text().data(), l->text().size());
    const double drawn = glyphs_of(*l).text_width(substring(l->text()));
    // The larger of the shaped width and the summed advances wins, so neither way of measuring
    // finds the label too narrow.
    EXPECT_EQ(m.preferred.x, std::ceil(std::max<double>(shaped->width, drawn)));
    EXPECT_EQ(m.preferred.y, std::ceil(shaped->height));
    l->set_shadow_offset({2, 3});
    // The offset of (2,3) adds 1 and 2 to the size, one unit less than the offset on each axis.
    EXPECT_EQ(l->measure({10, 10}).preferred.x, m.preferred.x + 1);
    EXPECT_EQ(l->measure({10, 10}).preferred.y, m.preferred.y + 2);

    l->set_bounds({0, 0, 60, 20});
    set_property(*l, "color", value(value::array{value(0), value(0), value(255), value(255)}));
    test_support::recording_render_context context;
    l->draw(context, l->local_rect());
    // The shadow's run, then the text's, both ending in the ellipsis glyph.
    const auto runs = context.calls_of("draw_glyphs");
    // The shadow repeats the runs of the text, so the total is even however many runs the text
    // needs.
    ASSERT_EQ(runs.size() % 2, 0u);
    ASSERT_FALSE(runs.empty());
    // The shadow comes first so that the text covers it. Its origin is the offset itself, as the
    // label starts at (0,0).
    EXPECT_EQ(runs.front().arguments.substr(0, runs.front().arguments.find(' ')), "(2,3)");
    // The property lists red, green, blue, alpha, while the printed colour starts with alpha and
    // then blue, so opaque blue reads ffff0000.
    EXPECT_NE(runs.back().arguments.find("color=ffff0000"), std::string::npos) << runs.back().arguments;
}

// Kerning narrows the shaped text but not the advances drawing sums: a label given its own
// measured width must still draw its whole text ("Left" came out as "L…").
TEST_F(eliding_label_control_test, a_label_at_its_measured_width_draws_its_whole_text) {
    for (const char* text : {"Left", "Right", "AVA Type", "Wave LT"}) {
        const SP<eliding_label_control> l = eliding(text);
        const double width = l->measure({1000, 100}).preferred.x;
        EXPECT_EQ(elide_text_end(glyphs_of(*l), text, width), text);
        // Starting from true proves that the call writes false and does not just leave the flag
        // alone.
        bool elided = true;
        elide_text_priority(glyphs_of(*l), text, width, &elided);
        EXPECT_FALSE(elided) << text;
    }
}

TEST_F(eliding_label_control_test, a_path_at_half_width_loses_directory_middles_first) {
    const SP<eliding_label_control> l(new eliding_label_control(""));
    font_glyph_cache& glyphs = glyphs_of(*l);
    const std::string path = "source/operations/history/graph/commit_graph.cpp";
    // The path function returns UTF-32, so the untouched path is converted once for the comparison
    // at the end.
    const std::u32string text = utf8_to_utf32(substring(path));
    const double available = std::floor(glyphs.text_width(substring(path)) / 2);
    bool elided = false;
    const std::u32string shown = elide_text_priority(glyphs, path, available, &elided);
    EXPECT_TRUE(elided);
    EXPECT_LE(glyphs.text_width(u32_range(shown)), available);
    // The first letter and the file name survive; the directories' middles make way.
    EXPECT_EQ(shown.front(), U's');
    EXPECT_NE(shown.find(U"/commit_graph.cpp"), std::u32string::npos) << path;
    // Each directory name must have lost something, so none may appear complete.
    for (const char32_t* lost : {U"source", U"operations", U"history"})
        EXPECT_EQ(shown.find(lost), std::u32string::npos);
    EXPECT_NE(shown.find(U'\u2026'), std::u32string::npos);

    // The flag starts true for a call that must clear it; at exactly the full width nothing is
    // removed.
    bool fits = true;
    EXPECT_EQ(elide_text_priority(glyphs, path, glyphs.text_width(substring(path)), &fits), text);
    EXPECT_FALSE(fits);
}

TEST_F(eliding_label_control_test, the_tool_tip_can_wait_for_an_elided_text) {
    const SP<eliding_label_control> l(new eliding_label_control("Repository name"));
    l->tool_tip = "/home/user/src/repository";
    l->tool_tip_only_when_elided = true;
    // Before any draw the label still announces a tool tip; the elided state is tested only when
    // the tip is created.
    EXPECT_TRUE(l->has_tool_tip({0, 0}));
    l->set_bounds({0, 0, 500, 20});
    test_support::recording_render_context context;
    // Drawing works out whether the text fits the current bounds, so new bounds need a new draw
    // before elided() is asked.
    l->draw(context, l->local_rect());
    EXPECT_FALSE(l->elided());
    rect anchor;
    EXPECT_EQ(l->create_tool_tip({0, 0}, anchor), nullptr);
    l->set_bounds({0, 0, 30, 20});
    l->draw(context, l->local_rect());
    EXPECT_TRUE(l->elided());
    EXPECT_NE(l->create_tool_tip({0, 0}, anchor), nullptr);
}

} // namespace
