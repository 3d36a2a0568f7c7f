// Carriage returns applied as a terminal shows them.
#include "core/text/carriage_returns.h"

#include <gtest/gtest.h>

namespace {

// Feeds raw strings to apply_carriage_returns and compares the results: text after a \r overwrites
// from the start of its line and keeps any longer tail, so "abcdef\rxy" gives "xycdef", and \r\n
// becomes a plain newline.
TEST(apply_carriage_returns, overwrites_the_current_line) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"50%\r100%\n", "100%\n"},
        {"abcdef\rxy", "xycdef"},
        {"abcdef\rxy\nnext", "xycdef\nnext"},
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"line\nab\r", "line\nab"},
        {"a\r\rb", "b"},
        {"Receiving  10%\rReceiving 100%\rReceiving 100%, done.\n", "Receiving 100%, done.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apply_carriage_returns(c.raw), c.shown) << c.raw;
}

} // namespace
