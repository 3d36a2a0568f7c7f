// Word wrapping: line feeds within the width, breaks at the last blank that fits, hard cuts.
#include "core/text/wrap_text.h"

#include <gtest/gtest.h>

namespace {

struct wrap_case {
    const char* text;
    size_t width;
    const char* wrapped;
};

TEST(wrap_text, breaks_lines_as_the_table_says) {
    const wrap_case cases[] = {
        {"aaaa bbbb cccc", 7, "aaaa\nbbbb\ncccc"},
        {"abcdefghij", 7, "abcdefg\nhij"},
        {"ab\ncd", 7, "ab\ncd"},
        {"ab\ncdefghijk", 7, "ab\ncdefghi\njk"},
        {"abcdefg", 7, "abcdefg"},
        {"abcdefg hij", 7, "abcdefg\nhij"},
        // Only the one blank at the break goes; the others stay at the end of the line.
        {"ab   cdefghij", 4, "ab  \ncdef\nghij"},
        // The first byte of the rest never breaks.
        {" abcdefgh", 4, " abc\ndefg\nh"},
        {"anything at all", 0, "anything at all"},
        {"", 5, ""},
        {"abcdefgh\n", 8, "abcdefgh\n"},
    };
    for (const wrap_case& c : cases)
        EXPECT_EQ(wrap_text(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
}

} // namespace
