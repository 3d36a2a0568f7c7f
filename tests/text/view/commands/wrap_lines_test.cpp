// Rewrapping paragraphs over the C-like fixture syntax: comment markers and list indentation kept
// on the new lines, lines joined, long words left whole, the width chosen from the argument and
// the settings; and a seeded property: the words come back in order and a second wrap changes
// nothing.
#include "text/buffer/commands/paragraphs.h"
#include "text/view/support/folding_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::folding_fixture;

// Loads a marked text, wraps it through the command and hands back the plain buffer text. The
// caret or selection marks appear in the input and not in the result.
class wrap_lines_test : public folding_fixture {
protected:
    std::string wrapped(const std::string& marked, int64_t width) {
        f->load(marked);
        EXPECT_TRUE(f->run("wrap_lines {\"width\": " + std::to_string(width) + "}"));
        return f->buffer->text();
    }
};

struct wrap_case {
    const char* name;
    const char* before;
    int64_t width;
    const char* after;
};

// A line may fill the width exactly. At 16, "    // four five" has 16 characters and stays whole,
// while "    // one two" has 14 and would reach 20 with the next word. With the tab, "// aaa bbb"
// would end at column 11 if a tab counted as one column and would fit 12, so the expected breaks
// show that it counts for more.
TEST_F(wrap_lines_test, keeps_markers_and_breaks_greedily) {
    const std::vector<wrap_case> table = {
        {"indented line comments at 16", "    // one two| three\n    // four five\n    // six\n", 16,
         "    // one two\n    // three\n    // four five\n    // six\n"},
        {"a block comment opened on the first line", "/* aaa| bbb ccc ddd */", 10,
         "/* aaa bbb\n   ccc\n   ddd */"},
        {"a block comment with asterisk lines", "/*\n * aaa| bbb ccc ddd\n */", 12,
         "/*\n * aaa bbb\n * ccc ddd\n */"},
        {"hyphen items wrap on their own", "[- aaa bbb ccc\n- ddd eee fff\n]", 9,
         "- aaa bbb\n  ccc\n- ddd eee\n  fff\n"},
        {"a parenthesis joins without a blank", "call| this\n(with args)\n", 78, "call this(with args)\n"},
        {"a long word stays whole", "aaa| bbbbbbbbbbbbbbbb ccc\n", 10, "aaa\nbbbbbbbbbbbbbbbb\nccc\n"},
        {"no lone last letter without a final line feed", "aaaa| bbbbbb c", 12, "aaaa\nbbbbbb c"},
        {"a fitting paragraph is only joined", "aaa| bbb\nccc\n", 78, "aaa bbb ccc\n"},
        {"a tab in the prefix reaches the next tab stop", "\t// aaa| bbb ccc ddd\n", 12,
         "\t// aaa\n\t// bbb\n\t// ccc\n\t// ddd\n"},
        {"code after a comment is a paragraph of its own", "// aaa| bbb\nx = 1;\n", 6,
         "// aaa\n// bbb\nx = 1;\n"},
    };
    for (const wrap_case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapped(c.before, c.width), c.after);
    }
}

// Words of four letters make a first line of n words 5n - 1 characters long, so its length tells
// which width was used. The 40 words take 199 characters, more than any width tried.
TEST_F(wrap_lines_test, width_comes_from_the_argument_then_the_settings) {
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += i ? " abcd" : "|abcd";
    // Loads the unwrapped text afresh for each command, since the previous wrap has already broken
    // the lines.
    auto first_line = [&](const std::string& command) {
        f->load(words + "\n");
        EXPECT_TRUE(f->run(command));
        const std::string text = f->buffer->text();
        return text.substr(0, text.find('\n')).size();
    };
    // 15 words take 74 characters and 16 would take 79, so the width without argument or settings
    // lies between 74 and 78.
    EXPECT_EQ(first_line("wrap_lines"), 74u);
    EXPECT_EQ(first_line(R"(wrap_lines {"width": 30})"), 29u);
    // Of two rulers the first, 100, is taken: 20 words make 99 characters.
    f->set("rulers", value(value::array{value(int64_t(100)), value(int64_t(120))}));
    EXPECT_EQ(first_line("wrap_lines"), 99u);
    // One entry that is not a number discards the whole ruler list, even its valid 100, and the
    // default applies again.
    f->set("rulers", value(value::array{value(int64_t(100)), value(std::string("wide"))}));
    EXPECT_EQ(first_line("wrap_lines"), 74u);
    f->set("wrap_width", value(int64_t(40)));
    EXPECT_EQ(first_line("wrap_lines"), 39u);
    // The argument wins over wrap_width, which is still 40 here.
    EXPECT_EQ(first_line(R"(wrap_lines {"width": 20})"), 19u);
}

// The words of a text with the comment and list markers left out.
std::vector<std::string> words_of(const std::string& text) {
    // Markers are dropped as separate tokens. The random words consist of letters, so none can be
    // mistaken for a marker.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word != "//" && word != "-")
            out.push_back(word);
    return out;
}

// The seed is fixed, so a failing round, named by the trace, comes back on the next run.
TEST_F(wrap_lines_test, random_paragraphs_keep_their_words_and_wrap_once) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool comment = random() % 2 == 0;
        const std::string indent(random() % 3 * 2, ' ');
        std::string text = indent + (comment ? "// " : "- ");
        const int count = 3 + int(random() % 25);
        for (int w = 0; w < count; ++w) {
            std::string word(1 + random() % 9, 'a');
            for (char& c : word)
                c = char('a' + random() % 26);
            // About one word in six starts a new input line, with the comment marker repeated or
            // with two blanks under a list item, so that joining lines is tested along with
            // breaking them.
            if (w && random() % 6 == 0)
                text += comment ? "\n" + indent + "// " : "\n" + indent + "  ";
            else if (w)
                text += ' ';
            text += word;
        }
        text += '\n';
        // Widths run from 20 to 59. The longest prefix is 7 characters and the longest word 9, so
        // one word always fits and no line has to overflow.
        const int64_t width = 20 + int64_t(random() % 40);
        const std::string once = wrapped("|" + text, width);
        EXPECT_EQ(words_of(once), words_of(text));
        EXPECT_EQ(wrapped("|" + once, width), once);
    }
}

} // namespace
