// Line iteration: each line keeps its line feed; the last one may have none.
#include "core/text/line_iterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> iterated_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (line_iterator it{substring(text)}; !it.done(); it.advance())
        lines.push_back(it.line().to_string());
    return lines;
}

TEST(line_iterator, yields_each_line_with_its_line_feed) {
    EXPECT_EQ(iterated_lines("a\nb"), (std::vector<std::string>{"a\n", "b"}));
    EXPECT_EQ(iterated_lines("a\n\nb\n"), (std::vector<std::string>{"a\n", "\n", "b\n"}));
    EXPECT_EQ(iterated_lines("\r\n"), (std::vector<std::string>{"\r\n"}));
    EXPECT_TRUE(iterated_lines("").empty());
}

} // namespace
