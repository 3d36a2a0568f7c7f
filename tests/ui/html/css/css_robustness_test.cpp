// Hostile and random texts through every CSS reader: no crash, no read past the text (the suite runs
// under AddressSanitizer), and deep nesting ends quickly.
#include "ui/html/support/css_exercise.h"

#include "ui/html/color/css_color.h"
#include "ui/html/css/css_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

// Runs the text from an exactly sized heap block, so that a read past its end is caught.
void exercise_exact(const std::string& text) {
    // A std::string keeps a zero byte after its characters, which would hide a read one past the
    // end; this block has none. An empty text gets one byte of storage but is still passed with
    // length 0.
    std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), copy.get());
    exercise_css(substring(copy.get(), text.size()));
}

TEST(css_robustness, seeded_random_texts) {
    // Every run tries other texts. The trace adds the seed to failure messages, and putting that
    // number here repeats the run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const char* const pieces[] = {
        "a",
        "#",
        "#f0a",
        "-",
        "--x",
        "+",
        ".",
        "1",
        "2.5e",
        "e3",
        "%",
        "px",
        " ",
        "\t",
        "/*",
        "*/",
        "*",
        "\"",
        "(",
        ")",
        "{",
        "}",
        ",",
        ";",
        ":",
        "color(",
        "var(",
        "blend(",
        "rgb(",
        "hsl(",
        "hwb(",
        "s(",
        "l(",
        "min-contrast(",
        "red",
        "white",
        "50%",
        "--a: var(--b);",
        "--b: var(--a);",
        "\xc3\xa9",
        "!",
        "\xff",
        "alpha(",
        "#123456789",
    };
    // The count is taken from the array, so a piece added above is used without further change.
    const std::size_t piece_count = sizeof pieces / sizeof pieces[0];
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Between 0 and 39 pieces, so the empty text occurs too.
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) {
            // About one step in eight adds an arbitrary byte, which may be zero; the text is
            // passed on with its length, so a zero does not end it.
            if (random() % 8 == 0)
                text += char(random() % 256);
            else
                text += pieces[random() % piece_count];
        }
        exercise_exact(text);
    }
}

TEST(css_robustness, edge_texts) {
    // These stop where a reader would want to look one character further, such as an exponent
    // without digits, an open string or a function cut off after a comma.
    const char* const texts[] = {
        "",
        "#",
        "-",
        "+",
        ".",
        "/",
        "/*",
        "\"",
        "1e",
        "1e+",
        "-.",
        "+.",
        "#-",
        "a{",
        "a{b:",
        "a{b:c(",
        "*{--a:var(--a)}p{color:var(--a)}",
        "color(",
        "color(red blend(",
        "rgb(1,",
        "var(",
        "s(+ ",
    };
    for (const char* text : texts)
        exercise_exact(text);
}

TEST(css_robustness, deep_nesting_ends_quickly) {
    const int depth = 100000;
    // Three kinds of nesting take different paths through the readers: functions, blocks and bare
    // parentheses. None is closed here, so the end of the text arrives while all are open.
    std::string functions, blocks, parens;
    for (int i = 0; i < depth; ++i) {
        functions += "color(";
        blocks += "a{";
        parens += "(";
    }
    exercise_exact(functions);
    exercise_exact(blocks);
    exercise_exact(parens);
    // Here the functions are closed and sit in a real declaration, so the nesting meets the colour
    // reader as well as the parser.
    exercise_exact("p{color:" + functions + "red" + std::string(depth, ')') + "}");
    // The last link names --v5000, which is never defined, so the chain has no colour at its end
    // however far it is followed.
    std::string chain;
    for (int i = 0; i < 5000; ++i)
        chain += "--v" + std::to_string(i) + ": var(--v" + std::to_string(i + 1) + ");";
    exercise_exact("*{" + chain + "color: var(--v0)}");
}

} // namespace
