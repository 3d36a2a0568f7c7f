// The formatted text of ParseException.
#include "text/syntax/errors/parse_exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the text that ParseException builds and that its copies keep message, position and
// source. A position packs a zero-based column into the upper 16 bits and a zero-based line into
// the lower 16. 0xFFFF in either half means none, so -1 has neither. The printed numbers start at
// 1.
int32_t position(int line, int column) {
    return static_cast<int32_t>((static_cast<uint32_t>(column) << 16) | static_cast<uint32_t>(line & 0xFFFF));
}

TEST(parse_exception, formats_message_with_what_position_it_has) {
    const std::string long_message(300, 'x');
    struct case_ {
        std::string message;
        int32_t position;
        std::string expected;
    };
    const case_ cases[] = {
        {"bad", -1, "bad"},
        {"bad", position(4, 0xFFFF), "bad at line 5"},
        {"bad", position(4, 9), "bad at line 5 column 10"},
        {"bad", position(0, 0), "bad at line 1 column 1"},
        // A position with a column but no line prints line 0.
        {"bad", position(0xFFFF, 2), "bad at line 0 column 3"},
        {long_message, -1, std::string(255, 'x')},
        {long_message, position(4, 9), std::string(255, 'x')},
        {std::string(240, 'y'), position(4, 9), std::string(240, 'y') + " at line 5 colu"},
    };
    for (const case_& c : cases) {
        const ParseException error(c.message, c.position, "src");
        EXPECT_EQ(std::string(error.what()), c.expected) << c.message.substr(0, 10) << " " << c.position;
        EXPECT_EQ(error.source(), "src");
    }
}

TEST(parse_exception, copies_keep_text_position_and_source) {
    const ParseException original("oops", position(2, 3), "file.velvane-syntax");
    const ParseException copy(original);
    EXPECT_STREQ(copy.what(), "oops at line 3 column 4");
    EXPECT_EQ(copy.line(), 2);
    EXPECT_EQ(copy.column(), 3);
    EXPECT_EQ(copy.source(), "file.velvane-syntax");
    const ParseException from_c_string("plain");
    // Without a position argument both halves read back as -1.
    EXPECT_EQ(from_c_string.line(), -1);
    EXPECT_EQ(from_c_string.column(), -1);
}

} // namespace
