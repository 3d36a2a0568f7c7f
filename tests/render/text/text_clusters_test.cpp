// Cluster rules over code points and UTF-8: the mark set's edges, the three cluster ends on the
// sequences that tell them apart, and punctuation runs.
#include "render/text/text_clusters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each test walks a table of inputs through one of the cluster functions and compares the answer
// with a worked value. The tests go from single code points to pairs, then to cluster ends in
// UTF-32 and UTF-8, and last to runs of ASCII punctuation. An end is checked as its distance from
// the start of the text, in code points for char32_t input and in bytes for char input. The tests
// share no state, and the checks are EXPECT_, so a failing row doesn't hide the rows after it.
TEST(text_clusters, combining_mark_set_edges) {
    struct row {
        std::uint32_t code_point;
        bool mark;
    } rows[] = {
        {0x02FF, false}, {0x0300, true},   {0x0301, true},   {0x036F, true},    {0x0370, false},
        {0x0E33, false}, {0x0EB3, false},  {0x200C, false},  {0x200D, false},   {0x1CF2, true},
        {0x1CF3, true},  {0x1F3FA, false}, {0x1F3FB, true},  {0x1F3FF, true},   {0x1F400, false},
        {0xE0100, true}, {0xE01EF, true},  {0xE01F0, false}, {0x10FFFF, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(is_combining_mark(r.code_point), r.mark) << std::hex << r.code_point;
}

// U+0E33 follows its consonant here although is_combining_mark is false for it, so the pair rule
// covers more than the mark set. Regional indicators join each other but not a letter on either
// side.
TEST(text_clusters, cluster_follows_needs_an_extender_from_u0300) {
    struct row {
        std::uint32_t c, n;
        bool follows;
    } rows[] = {
        {'a', 0x0301, true},    {'a', 'b', false},        {'a', 0x200D, true},     {0x0E01, 0x0E33, true},
        {0x0E81, 0x0EB3, true}, {0x1F1FA, 0x1F1F8, true}, {'a', 0x1F1F8, false},   {0x1F1FA, 'a', false},
        {'a', 0x200C, false},   {'a', 0x00B7, false},     {0x0E01, 0x0E32, false}, {'=', '>', false},
    };
    for (const row& r : rows)
        EXPECT_EQ(cluster_follows(r.c, r.n), r.follows) << std::hex << r.c << " " << r.n;
}

struct cluster_row {
    const char* name;
    std::u32string text;
    // Code points in the first cluster: measured, drawn.
    std::size_t measured, drawn;
};

// The two ends differ just in the AM rows: U+0E33 after U+0E01 is measured as a cluster of its own
// (1) but drawn with its consonant (2), and the Lao row gives 2 against 3.
TEST(text_clusters, measuring_and_drawing_ends_on_code_points) {
    const cluster_row rows[] = {
        {"two marks", U"a\u0301\u0302x", 3, 3},
        {"joiner pair", U"a\u200Db", 3, 3},
        {"trailing joiner", U"a\u200D", 2, 2},
        {"three regional indicators", U"\U0001F1FA\U0001F1F8\U0001F1EA", 2, 2},
        {"sara am", U"\u0E01\u0E33", 1, 2},
        {"lao am after a mark", U"\u0E81\u0EB4\u0EB3", 2, 3},
        {"mark then letter", U"a\u0301b", 2, 2},
        {"letter alone", U"ab", 1, 1},
    };
    for (const cluster_row& r : rows) {
        const char32_t* begin = r.text.data();
        const char32_t* end = begin + r.text.size();
        EXPECT_EQ(std::size_t(cluster_end(begin, end) - begin), r.measured) << r.name;
        EXPECT_EQ(std::size_t(draw_cluster_end(begin, end) - begin), r.drawn) << r.name;
    }
}

// Counts are bytes: "two marks" is 1 + 2 + 2 = 5 without the x, and two regional indicators are 4
// + 4 = 8. The joiner literal is split before its b because b is a hex digit and would otherwise
// be read as part of the \x8D escape.
TEST(text_clusters, utf8_drawing_end_takes_the_am_vowel) {
    struct row {
        const char* name;
        std::string text;
        std::size_t bytes;
    } rows[] = {
        {"two marks", "a\xCC\x81\xCC\x82x", 5},
        {"joiner pair",
         "a\xE2\x80\x8D"
         "b",
         5},
        {"trailing joiner", "a\xE2\x80\x8D", 4},
        {"three regional indicators", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\xF0\x9F\x87\xAA", 8},
        {"sara am", "\xE0\xB8\x81\xE0\xB8\xB3", 6},
        {"lao am", "\xE0\xBA\x81\xE0\xBA\xB3", 6},
        {"ascii", "ab", 1},
    };
    for (const row& r : rows) {
        const char* begin = r.text.data();
        EXPECT_EQ(std::size_t(draw_cluster_end_utf8(begin, begin + r.text.size()) - begin), r.bytes)
            << r.name;
    }
}

TEST(text_clusters, punctuation_runs_stop_at_anything_but_ascii_punctuation) {
    struct row {
        std::u32string text;
        std::size_t run;
    } rows[] = {
        {U"=>a", 2},
        {U"=a", 1},
        {U"!=", 2},
        {U"->>= x", 4},
        {U"{}[]", 4},
        {U"::\u2192", 2},
        {U"/*0", 2},
        {U"~`@", 3},
        {U"=\t=", 1},
        // A code point that a mark or joiner extends stays with its cluster.
        {U"=>\u0338", 1},
        {U"==\u200Dx", 1},
        {U"=>=\u0301", 2},
        {U"=>\u0E33", 1},
        {U"=>\u200C", 2},
    };
    for (const row& r : rows) {
        const char32_t* begin = r.text.data();
        EXPECT_EQ(std::size_t(punctuation_run_end(begin, begin + r.text.size()) - begin), r.run);
        std::string bytes;
        for (char32_t c : r.text)
            if (c < 0x80)
                bytes += char(c);
        if (bytes.size() == r.text.size()) {
            EXPECT_EQ(
                std::size_t(punctuation_run_end(bytes.data(), bytes.data() + bytes.size()) - bytes.data()),
                r.run);
        }
    }
    // The same extender rule on UTF-8 input. The last row ends in a lead byte with nothing after
    // it, which extends nothing, so both characters stay in the run.
    const std::string utf8_rows[][2] = {
        {"=>\xCC\xB8", "="}, {"==\xE2\x80\x8Dx", "="}, {"=>\xE2\x80\x8C", "=>"}, {"=>\xCC", "=>"}};
    for (const auto& r : utf8_rows) {
        const char* begin = r[0].data();
        EXPECT_EQ(std::string(begin, punctuation_run_end(begin, begin + r[0].size())), r[1]) << r[0];
    }
    // Covers all 128 ASCII values: 33 up to the space, 62 letters and digits and 0x7F are refused,
    // which leaves 32 punctuation characters.
    for (std::uint32_t c = 0; c < 0x80; ++c) {
        const bool letter_digit_space_or_control = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                                   (c >= 'A' && c <= 'Z') || c <= 0x20 || c == 0x7F;
        EXPECT_EQ(is_ascii_punctuation(c), !letter_digit_space_or_control) << c;
    }
}

} // namespace
