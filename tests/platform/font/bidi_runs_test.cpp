// Runs for shaping: split by face, embedding level and script, then put in visual order per line.
#include "platform/font/bidi_runs.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <string>
#include <vector>

namespace {

// "start-end" for each run in visual order, "<" marking a right-to-left run.
std::string describe(const std::vector<text_run>& runs) {
    std::string out;
    for (const text_run& run : runs) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(run.start) + "-" + std::to_string(run.end) + (run.right_to_left ? "<" : "");
    }
    return out;
}

TEST(bidi_runs, runs_follow_levels_scripts_and_faces_in_visual_order) {
    const struct {
        std::u32string text;
        std::vector<int> faces; // empty: all face 0
        const char* expected;
    } cases[] = {
        {U"abc", {}, "0-3"},
        {U"", {}, ""},
        // A space between Hebrew and Latin takes the paragraph's direction.
        {U"\u05D0\u05D1 ab", {}, "0-2< 2-3 3-5"},
        // Trailing spaces at the end of the line go back to the paragraph level.
        {U"ab \u05D0\u05D1  ", {}, "0-3 3-5< 5-7"},
        // Nested levels: digits at level 2 inside level-1 Hebrew.
        {U"\u05D0 12 \u05D1", {}, "4-6< 2-4 0-2<"},
        // Mirrored brackets pair up inside right-to-left text.
        {U"\u05D0(\u05D1)", {}, "0-4<"},
        // A change of face splits a run without changing the order.
        {U"\u05D0\u05D1\u05D2", {0, 1, 1}, "1-3< 0-1<"},
        // Every line is ordered on its own (the space keeps the Hebrew script, so it runs alone).
        {U"\u05D0 a\n\u05D1\u05D2", {}, "0-1< 1-2 2-4 4-6<"},
    };
    for (const auto& c : cases) {
        std::vector<int> faces = c.faces;
        faces.resize(c.text.size(), 0);
        EXPECT_EQ(describe(visual_runs(c.text.data(), c.text.size(), faces)), c.expected)
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST(bidi_runs, common_characters_take_the_script_around_them) {
    const std::u32string text = U"12 \u05D0\u05D1 - ab";
    const std::vector<text_run> runs =
        visual_runs(text.data(), text.size(), std::vector<int>(text.size(), 0));
    for (const text_run& run : runs) {
        if (run.start < 6)
            EXPECT_EQ(run.script, std::uint32_t(HB_SCRIPT_HEBREW)) << run.start;
        else
            EXPECT_EQ(run.script, std::uint32_t(HB_SCRIPT_LATIN)) << run.start;
    }
}

} // namespace
