// Indentation guessing: the votes for widths, tab and space counts, and how the hints weigh in.
#include "ui/controls/text/indentation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// One text with its hints and the expected outcome: found is the return value, use_tabs and width
// the output arguments afterwards. An empty optional means no hint.
struct indentation_case {
    const char* name;
    std::string text;
    std::optional<bool> hint_tabs;
    std::optional<uint32_t> hint_width;
    bool found;
    bool use_tabs;
    uint32_t width;
};

} // namespace

TEST(indentation, guesses_style_and_width_from_the_lines) {
    // No case steps by 99 or hints it, so a width still at 99 shows that the call left the
    // argument alone.
    const uint32_t preset = 99;
    // Rises in indentation from one line to the next vote for a width; drops do not. In the weak
    // case 2 gets two votes of five (0 to 2, 2 to 4) and 4, 6 and 8 one each, so the hint wins;
    // with two of four, 2 stands. A step from 4 to 10 gives 2, which divides both indents, as 6
    // does not. For the style, 10 tab lines hinted at 130 % count as 13 and beat 12 space lines.
    const indentation_case cases[] = {
        {"block of four", "{\n    a;\n    b;\n}\n", {}, {}, true, false, 4},
        {"steps of two", "a\n  b\n    c\n      d\ne\n  f\n", {}, {}, true, false, 2},
        {"jump from 0 to 6", "a\n      b\n", {}, {}, true, false, 6},
        {"jump from 4 to 10", "    a\n          b\n", {}, {}, true, false, 2},
        {"jump of 9 votes nothing", "a\n         b\n", {}, {}, true, false, preset},
        {"a width of 3", "a\n   b\n      c\n", {}, {}, true, false, 3},
        {"tabs only, width from the hint", "a\n\tb\n\t\tc\n", {}, 8u, true, true, 8},
        {"tabs only, no width hint", "a\n\tb\n", {}, {}, true, true, preset},
        {"no indented line", "a\nb\n\nc", true, 4u, false, false, preset},
        {"empty text", "", {}, {}, false, false, preset},
        {"whitespace-only lines are ignored", "a\n    \n  \t\n", {}, {}, false, false, preset},
        {"spaces before a carriage return count", "a\n    \r\n", {}, {}, true, false, 4},
        {"the last line needs no newline", "a\n  b", {}, {}, true, false, 2},
        {"a tab line breaks the chain", "a\n\tb\n    c\n", false, {}, true, false, preset},
        {"tie of tab and space lines: style hint", "a\n\tb\n  c\n", true, {}, true, true, preset},
        {"tie without a style hint: spaces", "a\n\tb\n  c\n", {}, {}, true, false, preset},
        {"more space lines", "a\n" + repeat("\tx\n", 10) + repeat("  y\n", 12), {}, {}, true, false, preset},
        {"the style hint weighs 130 %",
         "a\n" + repeat("\tx\n", 10) + repeat("  y\n", 12),
         true,
         {},
         true,
         true,
         preset},
        {"weak evidence yields to the width hint",
         "a\n  b\n    c\na\n    b\na\n      b\na\n        b\n",
         {},
         4u,
         true,
         false,
         4},
        {"half the votes is not weak", "a\n  b\n    c\na\n    b\na\n        b\n", {}, 4u, true, false, 2},
        {"strong evidence beats the width hint", "a\n  b\n    c\n      d\n", {}, 4u, true, false, 2},
        {"the width hint's 130 % breaks a tie of four votes",
         "a\n" + repeat("  b\na\n", 4) + repeat("    b\na\n", 4),
         {},
         4u,
         true,
         false,
         4},
        {"a tie of votes goes to the smaller width", "a\n    b\na\n  b\n", {}, {}, true, false, 2},
    };
    for (const indentation_case& c : cases) {
        // Both outputs start afresh for each case, so no result carries over from the case before.
        bool use_tabs = false;
        uint32_t width = preset;
        // The hints go in apart from the outputs: in "no indented line" they ask for tabs and 4,
        // yet the outputs keep their starting values.
        EXPECT_EQ(guess_indentation(c.text, use_tabs, width, c.hint_tabs, c.hint_width), c.found) << c.name;
        EXPECT_EQ(use_tabs, c.use_tabs) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
}
