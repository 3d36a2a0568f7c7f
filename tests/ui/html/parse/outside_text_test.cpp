// Outside text through parser and cascade: seeded random inputs built from markup fragments and raw
// bytes. Every input must give an html root, a bounded tree and bounded, escaped log lines.
#include "ui/html/support/html_exercise.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace zarirevu;

// Joins these fragments and raw bytes into inputs and hands each to exercise_html, which returns
// an empty string on success and otherwise text that says what failed. Tags, broken openers,
// references and styles are mixed so that random joins can leave elements open or cut a construct
// short. One generator drives all the random rounds, so a round's input depends on the rounds
// before it.
const char* const fragments[] = {
    "<p>",
    "</p>",
    "<div class=a style='margin:1px;--x:2px'>",
    "</div>",
    "<b>",
    "</b>",
    "&amp;",
    "&#x1F600;",
    "&#xD800;",
    "&",
    "<",
    "<!",
    "</",
    "<img src=\"data:x\" width=3>",
    "<br/>",
    "\"",
    "'",
    "=",
    "\n",
    "\t",
    "<style>p{color:red} .a{margin:var(--x)}</style>",
    "<html>",
    "<body>",
    "<head>",
    "\xC3\xA9",
    "\xFF",
    "&dnd;",
    "<span style='font-size:2em;border:1px solid red'>",
    "</span>",
    "text ",
    " ",
};

std::string random_input(std::mt19937& random) {
    std::string input;
    const int pieces = int(random() % 200);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 4 == 0) {
            input += char(random() % 256);
        } else {
            input += fragments[random() % (sizeof fragments / sizeof *fragments)];
        }
    }
    return input;
}

TEST(html_outside_text, seeded_random_inputs_keep_every_rule) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        const std::string input = random_input(random);
        const std::string failure = exercise_html(substring(input));
        ASSERT_EQ(failure, "") << "round " << round;
    }
}

TEST(html_outside_text, deep_and_long_inputs) {
    std::string deep;
    // Opens 3,000 elements and closes none, each binding a custom property and using it, to strain
    // nesting and variable scopes together.
    for (int i = 0; i < 3000; ++i)
        deep += "<div style='--v:1px;margin:var(--v)'>";
    EXPECT_EQ(exercise_html(substring(deep + "x")), "");
    // The broken opener goes in at offset 100, which leaves about a megabyte after it for a log
    // line to cut short.
    std::string long_error = "<p>" + std::string(1 << 20, 'a') + "\x01";
    long_error.insert(100, "<!-");
    EXPECT_EQ(exercise_html(substring(long_error)), "");
}

} // namespace
