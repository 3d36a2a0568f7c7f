// The percentage at the end of a progress line: the digits before the last '%'.
#include "core/text/progress_percent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct percent_case {
    const char* text;
    bool found;
    int percent;
};

TEST(progress_percent, reads_the_digits_before_the_last_percent_sign) {
    const percent_case cases[] = {
        {"Receiving objects:  45% (9/20)", true, 45},
        {"Counting: 10% done\rCounting: 100% (3/3), done.\n", true, 100},
        {"7%", true, 7},
        {"a 5% b %", false, 0}, // the last '%' has no digit before it
        {"no sign at all 42", false, 0},
        {"", false, 0},
        {"%", false, 0},
        {"0%", true, 0},
        {"999999999%", true, 999999999},
        // A run longer than 9 digits would not fit an int for sure: no value rather than a wrapped one.
        {"12345678901%", false, 0},
        {"4294967297%", false, 0},
    };
    for (const percent_case& c : cases) {
        int percent = -1;
        EXPECT_EQ(parse_progress_percent(c.text, percent), c.found) << c.text;
        if (c.found)
            EXPECT_EQ(percent, c.percent) << c.text;
        else
            EXPECT_EQ(percent, -1) << c.text;
    }
}

} // namespace
