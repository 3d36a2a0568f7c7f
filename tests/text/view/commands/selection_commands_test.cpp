// Selection commands run by name over the C-like fixture syntax: splitting, a single region,
// growing to lines, words, brackets (not those in strings), indentation blocks and paragraphs,
// the smart expansion step by step up to the whole text, and the undo-gluing commands.
#include "text/buffer/commands/selection_expansion.h"
#include "text/view/support/folding_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::editing_case;
using test_support::folding_fixture;
using test_support::run_editing_table;

// Adds nothing to the folding fixture; it gives these tests a suite name of their own. The fixture
// is held by pointer, which is why the tables are given *f.
class expansion_commands : public folding_fixture {};

// Builds the command text with the unit pasted in unescaped: expand("word") gives expand_selection
// {"to": "word"}.
std::string expand(const char* to) {
    return std::string(R"(expand_selection {"to": ")") + to + "\"}";
}

// Splitting a selection within one line separates its words, and splitting one over several lines
// separates the lines without their feeds. The first bracket row grows from "x" to "(x)" and then
// to "(f(x))", so the third step goes past the bare content "f(x)". With "brackets": "}" the round
// pair around the caret is passed over and the content of the braces is taken.
TEST_F(expansion_commands, reshape_and_grow_the_selection) {
    run_editing_table(
        *f,
        {
            {"three words", "x [one two three] y", {"split_selection_into_lines"}, "x [one] [two] [three] y"},
            {"two lines", "[ab\ncd]", {"split_selection_into_lines"}, "[ab]\n[cd]"},
            {"the first region only", "[a]b|c|", {"single_selection"}, "[a]bc"},
            {"a line with its feed", "a|b\ncd", {expand("line")}, "[ab\n]cd"},
            {"a line without its feed", "a|b\ncd", {expand("line_without_eol")}, "[ab]\ncd"},
            {"a word", "foo b|ar baz", {expand("word")}, "foo [bar] baz"},
            {"brackets: the letter, the pair, the next pair",
             "g(f(|x))",
             {expand("brackets"), expand("brackets"), expand("brackets")},
             "g[(f(x))]"},
            {"a bracket in a string is ignored", "f(\")\"|)", {expand("brackets")}, "f([\")\"])"},
            {"only the kind asked for",
             "{a(|b)}",
             {R"(expand_selection {"to": "brackets", "brackets": "}"})"},
             "{[a(b)]}"},
            {"an indented block with its last feed",
             "a\n  b|\n  c\nd",
             {expand("indentation")},
             "a\n[  b\n  c\n]d"},
            {"a line of level 0 stays", "a|\n  b\nc", {expand("indentation")}, "a|\n  b\nc"},
            {"an indented first line has its level",
             "  a|\n  b\nc",
             {expand("indentation")},
             "[  a\n  b\n]c"},
            {"a paragraph", "a\nb|\n\nc", {"expand_selection_to_paragraph"}, "[a\nb\n]\nc"},
            {"a markup paragraph stops at a list item",
             "text\n- it|em\n- next",
             {R"(expand_selection_to_paragraph {"markup_aware": true})"},
             "text\n[- item\n]- next"},
        });
}

// A missing or unknown unit still counts as a successful run, so the return value proves nothing
// here. What matters is that the marked text is unchanged and no undo group was recorded. The word
// expansion at the end shows that last_group() does report a command that changed the selection.
TEST_F(expansion_commands, unknown_units_leave_selection_and_history_alone) {
    f->load("a|b");
    EXPECT_TRUE(f->run(expand("nowhere")));
    EXPECT_TRUE(f->run("expand_selection"));
    EXPECT_EQ(f->marked(), "a|b");
    EXPECT_EQ(f->last_group(), "");
    EXPECT_TRUE(f->run(expand("word")));
    EXPECT_EQ(f->last_group(), R"(expand_selection {"to": "word"})");
}

// One starting text and the marked text expected after each further smart expansion, in order.
struct smart_case {
    const char* name;
    const char* before;
    std::vector<std::string> steps;
};

// Each row pins the order in which the candidates are tried. In "f(a, b|b, c);" the first step
// takes the word "bb" and the second adds its comma. In the line-comment row the selection grows
// from the text after the slashes to the whole comment, then to all three adjoining comments.
TEST_F(expansion_commands, smart_expansion_grows_one_step_at_a_time) {
    const std::vector<smart_case> table = {
        {"a caret before an argument list", "foo|(a, b);", {"foo[(a, b)];"}},
        {"a name takes its call", "x = [foo](a, b);", {"x = [foo(a, b)];"}},
        {"string content, then the string", "x = \"ab|c\";", {"x = \"[abc]\";", "x = [\"abc\"];"}},
        {"an operand", "foo b|ar baz", {"foo [bar] baz"}},
        {"an argument takes its separator", "f(a, b|b, c);", {"f(a, [bb], c);", "f(a, [bb,] c);"}},
        {"inside a block comment, then the whole comment",
         "/* foo [bar] baz */",
         {"/*[ foo bar baz ]*/", "[/* foo bar baz */]"}},
        {"line comments: the text, the line, the block",
         "  // aaa\n  // b[bb]\n  // ccc\n",
         {"  // aaa\n  //[ bbb]\n  // ccc\n", "  // aaa\n  [// bbb]\n  // ccc\n",
          "  [// aaa\n  // bbb\n  // ccc]\n"}},
        {"a whole line without brackets: the whole text", "[foo bar]\nbaz", {"[foo bar\nbaz]"}},
    };
    // The text is loaded once for each case and not for each step, so every expansion starts from
    // the selection the previous one left. After a wrong step the later ones start from the wrong
    // place, so read the first failure of a case first.
    for (const smart_case& c : table) {
        SCOPED_TRACE(c.name);
        f->load(c.before);
        for (const std::string& step : c.steps) {
            EXPECT_TRUE(f->run(expand("smart")));
            EXPECT_EQ(f->marked(), step);
        }
    }
}

// The three inserts lie between the mark and the glue command, and the history must end up with a
// single group. The size is checked before the undo, and that one undo then has to empty the whole
// text.
TEST_F(expansion_commands, glued_groups_undo_as_one_step) {
    f->load("|");
    EXPECT_TRUE(f->run("mark_undo_groups_for_gluing"));
    for (const char* text : {"a", " ", "b"})
        EXPECT_TRUE(f->run(std::string(R"(insert {"characters": ")") + text + "\"}"));
    EXPECT_TRUE(f->run("glue_marked_undo_groups"));
    EXPECT_EQ(f->buffer->text(), "a b");
    EXPECT_EQ(f->buffer->undo_history().size(), 1u);
    EXPECT_TRUE(f->run("undo"));
    EXPECT_EQ(f->buffer->text(), "");
}

// The first check fixes the starting state; without it, a control that began in overwrite mode
// could not be told from a command that did its work.
TEST_F(expansion_commands, toggle_overwrite_flips_the_mode) {
    EXPECT_FALSE(f->control->overwrite);
    EXPECT_TRUE(f->run("toggle_overwrite"));
    EXPECT_TRUE(f->control->overwrite);
}

} // namespace
