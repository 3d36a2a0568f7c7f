// Normalising incoming line endings to single line feeds, also when a pair is split between two
// calls, and turning line feeds into CR LF.
#include "core/text/line_endings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the text by value because normalising changes the string in place, while the tests still
// need the original.
std::u32string normalised(std::u32string text) {
    normalise_line_endings_in_string(text);
    return text;
}

TEST(normalise_line_endings, pairs_become_one_line_feed) {
    // A pair is CR LF or LF CR, matched from the left. In CR CR LF the first CR stands alone and
    // the other two form a pair, which gives two line feeds.
    const struct {
        std::u32string in;
        std::u32string out;
    } cases[] = {
        {U"a\rb\r\nc\n\rd", U"a\nb\nc\nd"},
        {U"a\r\r", U"a\n\n"},
        {U"a\n\n", U"a\n\n"},
        {U"\n\r\n\r", U"\n\n"},
        {U"\r\n\r\n", U"\n\n"},
        {U"\r\r\n", U"\n\n"},
        {U"no breaks", U"no breaks"},
        {U"", U""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalised(c.in), c.out);
    }
}

TEST(normalise_line_endings, the_state_joins_pairs_split_between_calls) {
    const std::u32string samples[] = {U"a\rb\r\nc\n\rd", U"\r\n\n\r\r\rx\n\n\r", U"plain\nlines\n", U"\r"};
    for (const std::u32string& text : samples) {
        const std::u32string whole = normalised(text);
        // The cuts at 0 and at the full size make one of the two ranges empty, which must not
        // disturb the result.
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            std::u32string buffer = text;
            // One state serves both calls. A CR at the end of the first range becomes a line feed
            // at once, as the sample holding only a CR shows, so the second call must drop an LF
            // that completes the pair.
            int32_t state = line_ending_state_none;
            char32_t* const begin = buffer.data();
            char32_t* first_end = normalise_line_endings(begin, begin + cut, state);
            std::u32string joined(begin, first_end);
            // Starts at the cut and not at first_end: each call compacts its own range in place,
            // so a gap may lie between the two results.
            char32_t* second_end = normalise_line_endings(begin + cut, begin + buffer.size(), state);
            joined.append(begin + cut, second_end);
            EXPECT_EQ(joined, whole) << "cut at " << cut;
        }
    }
    int32_t state = line_ending_state_none;
    std::u32string text = U"abc";
    EXPECT_EQ(normalise_line_endings(text.data(), text.data() + 3, state), text.data() + 3);
    EXPECT_EQ(state, line_ending_state_none);
    text = U"ab\n";
    normalise_line_endings(text.data(), text.data() + 3, state);
    EXPECT_EQ(state, line_ending_state_after_lf) << "a range without CR ending in LF";
    text = U"ab\r";
    // The call before left the state at "after LF", which would otherwise carry over into this
    // text.
    state = line_ending_state_none;
    normalise_line_endings(text.data(), text.data() + 3, state);
    EXPECT_EQ(state, line_ending_state_after_cr);
}

TEST(lf_to_crlf, every_line_feed_gets_a_carriage_return) {
    std::u32string text = U"a\nb\n";
    lf_to_crlf(text);
    EXPECT_EQ(text, U"a\r\nb\r\n");
    // The length is passed because the literal would otherwise end at the embedded NUL. Two line
    // feeds turn 6 code points into 8.
    std::u32string with_nul(U"a\0\nb\r\n", 6);
    lf_to_crlf(with_nul);
    EXPECT_EQ(with_nul, std::u32string(U"a\0\r\nb\r\r\n", 8)) << "the whole length, and also after a CR";
}

} // namespace
