// "key=value" listings read into an ordered map and written back.
#include "corvane/app/settings/key_value_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(key_value_lines, lines_split_at_the_first_equals_and_keep_their_line_feeds) {
    struct listing_case {
        const char* text;
        std::map<std::string, std::string> expected;
    };
    // Text after the first equals sign is value, so "a=b=c" gives "b=c". A line without one is
    // skipped, a repeated key keeps its last value, and carriage returns at the end of an
    // unfinished last line are dropped.
    const listing_case cases[] = {
        {"PATH=/bin:/usr/bin\nHOME=/root\n", {{"HOME", "/root\n"}, {"PATH", "/bin:/usr/bin\n"}}},
        {"a=b=c\r\nno equals\n=empty key\n", {{"", "empty key\n"}, {"a", "b=c\r\n"}}},
        {"k=1\nk=2\nlast=x\r\r", {{"k", "2\n"}, {"last", "x"}}},
        {"", {}},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_key_value_lines(c.text), c.expected);
    }
    // Lines come back in key order, separated by the line feeds their values kept.
    EXPECT_EQ(format_key_value_lines(parse_key_value_lines("b=2\na=1\nc=3")), "a=1\nb=2\nc=3");
}

} // namespace
