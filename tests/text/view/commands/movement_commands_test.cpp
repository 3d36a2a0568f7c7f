// Caret movement through the control's move and move_to commands: every unit with and without
// extend, the word stops of f(x, y), custom separators, sub-words, preferred columns, whole lines,
// pages, the enabling rules of single-line fields, every move_to target, select_lines,
// scroll_lines, select_all and invert_selection.
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_case;
using test_support::editing_fixture;
using test_support::run_editing_table;

// Builds the text of one command, a name followed by its JSON arguments, which the tables run or
// enabled() asks about. For example, move("words", true) gives move {"by": "words", "forward":
// true}. The unit is pasted in unescaped, so it must hold no quotes or backslashes. When extend is
// false the member is left out altogether, so those rows also check that a missing extend means no
// extending.
std::string move(const std::string& by, bool forward, bool extend = false) {
    return R"(move {"by": ")" + by + R"(", "forward": )" + (forward ? "true" : "false") +
           (extend ? R"(, "extend": true})" : "}");
}

// The second argument is pasted raw after the target's closing quote, so it must be empty or begin
// with a comma: move_to("hardeol", R"(, "extend": true)") gives move_to {"to": "hardeol",
// "extend": true}.
std::string move_to(const std::string& to, const std::string& more = "") {
    return R"(move_to {"to": ")" + to + "\"" + more + "}";
}

// A row holds a name, the text before, the commands to run in order and the text expected after.
// In the marked text a bar is a caret and brackets are a selection. A bar just inside a bracket
// puts the caret at that end: "a[|b]c" has its caret at 1 and its anchor at 2, which is what
// extending backward from 2 leaves. The grapheme row steps over two code points, the letter and
// its combining accent, in a single move.
TEST(move_command, characters_and_line_boundaries) {
    editing_fixture f;
    run_editing_table(
        f,
        {
            {"forward", "a|bc", {move("characters", true)}, "ab|c"},
            {"backward extending", "ab|c", {move("characters", false, true)}, "a[|b]c"},
            {"a selection collapses backward to its start", "a[bc]d", {move("characters", false)}, "a|bcd"},
            {"a selection collapses forward to its end", "a[|bc]d", {move("characters", true)}, "abc|d"},
            {"a grapheme at once", "|e\u0301x", {move("characters", true)}, "e\u0301|x"},
            {"at the end it stays", "ab|", {move("characters", true)}, "ab|"},
            {"line end then the next",
             "a|b\ncd",
             {move("line_boundaries", true), move("line_boundaries", true)},
             "ab\ncd|"},
            {"line start then the previous",
             "ab\nc|d",
             {move("line_boundaries", false), move("line_boundaries", false)},
             "|ab\ncd"},
            {"line end extending", "a|b\ncd", {move("line_boundaries", true, true)}, "a[b]\ncd"},
        });
}

// The numbered rows form a chain in which each row starts where the one before it ended. With f at
// 0 and the closing bracket at 6, "words" stops at 1, 2, 5 and 7, while "word_ends" stops at 1, 3,
// 4, 6 and 7. Changing one stop therefore means changing the end of one row and the start of the
// next. The second word-end row spells its unit "wordends" on purpose: both spellings must be
// accepted.
TEST(move_command, word_units_stop_where_their_tables_say) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"words 1", "|f(x, y)", {move("words", true)}, "f|(x, y)"},
               {"words 2", "f|(x, y)", {move("words", true)}, "f(|x, y)"},
               {"words 3", "f(|x, y)", {move("words", true)}, "f(x, |y)"},
               {"words 4", "f(x, |y)", {move("words", true)}, "f(x, y)|"},
               {"word ends 1", "|f(x, y)", {move("word_ends", true)}, "f|(x, y)"},
               {"word ends 2", "f|(x, y)", {move("wordends", true)}, "f(x|, y)"},
               {"word ends 3", "f(x|, y)", {move("word_ends", true)}, "f(x,| y)"},
               {"word ends 4", "f(x,| y)", {move("word_ends", true)}, "f(x, y|)"},
               {"word ends 5", "f(x, y|)", {move("word_ends", true)}, "f(x, y)|"},
               {"words backward extending", "foo bar|", {move("words", false, true)}, "foo [|bar]"},
               {"sub-words", "|fooBar", {move("subwords", true)}, "foo|Bar"},
               {"sub-word ends",
                "|fooBar baz",
                {move("subword_ends", true), move("subword_ends", true)},
                "fooBar| baz"},
               {"stops with no flag go to the end",
                "a| b c",
                {R"(move {"by": "stops", "forward": true})"},
                "a b c|"},
               {"stops with no flag backward",
                "a b| c",
                {R"(move {"by": "stops", "forward": false})"},
                "|a b c"},
               {"stops at word ends",
                "|ab cd",
                {R"(move {"by": "stops", "forward": true, "word_end": true})"},
                "ab| cd"},
               {"custom separators",
                "|ab_cd ef",
                {R"(move {"by": "stops", "forward": true, "word_end": true, "separators": "_ "})"},
                "ab|_cd ef"},
               {"buffer separators keep the underscore in the word",
                "|ab_cd ef",
                {R"(move {"by": "stops", "forward": true, "word_end": true})"},
                "ab_cd| ef"},
               {"unknown unit does nothing", "a|b", {}, "a|b"},
           });
    // Bad arguments are checked through enabled(), since a run that leaves the caret in place
    // would not tell a refusal from a move with nowhere to go. The caret has text on both sides,
    // so the edge of the text cannot be the reason for the answer.
    f.load("a|b");
    EXPECT_FALSE(f.enabled(R"(move {"by": "sideways", "forward": true})"));
    EXPECT_FALSE(f.enabled(R"(move {"by": "words"})")) << "forward is required";
}

// Going down from column 4 lands at column 2 of the short line "ab", its end, and the next step
// returns to column 4 because the wanted column outlives the clamped one. In the second row a step
// back to column 1 replaces the wanted column, so the last line is entered at column 1 and not at
// 4.
TEST(move_command, lines_keep_the_preferred_column) {
    editing_fixture f;
    run_editing_table(f,
                      {
                          {"through a short line",
                           "abcd|ef\nab\nabcdefg",
                           {move("lines", true), move("lines", true)},
                           "abcdef\nab\nabcd|efg"},
                          {"a horizontal move forgets the column",
                           "abcd|ef\nab\nabcdefg",
                           {move("lines", true), move("characters", false), move("lines", true)},
                           "abcdef\nab\na|bcdefg"},
                          {"down from the last line stays", "ab\nc|d", {move("lines", true)}, "ab\nc|d"},
                          {"up extending from the first line goes to 0",
                           "a|b\ncd",
                           {move("lines", false, true)},
                           "[|a]b\ncd"},
                          {"a selection collapses then moves", "[ab]\ncd", {move("lines", true)}, "ab\ncd|"},
                      });
    // The setting is turned on only after the first table, because the same start, "ab\nc|d", is
    // expected to stay put there and to reach the end of the text here.
    f.set("move_to_limit_on_up_down", true);
    run_editing_table(
        f, {{"with the limit setting down goes to the end", "ab\nc|d", {move("lines", true)}, "ab\ncd|"}});
}

// A whole-line selection includes the line feed, so "[ab\n]" ends at 3, the start of the next
// line. Growing moves that end to 6 and going backward brings it back to 3. From a bare caret the
// direction decides which end carries the caret: going backward leaves it at the start of the
// line.
TEST(move_command, whole_lines_and_pages) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"a caret takes its line", "a|b\ncd\nef", {move("wholelines", true)}, "[ab\n]cd\nef"},
               {"whole lines grow", "[ab\n]cd\nef", {move("wholelines", true)}, "[ab\ncd\n]ef"},
               {"and shrink backward", "[ab\ncd\n]ef", {move("wholelines", false)}, "[ab\n]cd\nef"},
               {"backward from a caret", "a|b\ncd", {move("wholelines", false)}, "[|ab\n]cd"},
           });
    // Four lines fit in the view.
    f.load("|0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    f.run(move("pages", true));
    EXPECT_EQ(f.marked(), "0\n1\n2\n3\n|4\n5\n6\n7\n8\n9");
    EXPECT_GT(f.view->target_position.y, 0) << "the view follows";
    EXPECT_LE(f.view->target_position.y, 64) << "the caret's line stays in view";
    f.run(move("pages", true));
    f.run(move("pages", true));
    EXPECT_EQ(f.marked(), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9|") << "the last page goes to the end";
    EXPECT_LE(f.view->target_position.y, f.view->text_overflow().y) << "never scrolls past the end";
    // The caret goes back four lines, from 9 to 5, and lands at column 0 although it started
    // behind the 9. The column the page moves began with survives the stop at the end of the text,
    // where the anchor stays.
    f.run(move("pages", false, true));
    EXPECT_EQ(f.marked(), "0\n1\n2\n3\n4\n[|5\n6\n7\n8\n9]") << "extending back a page keeps the anchor";
}

// In a widget the move command has to be disabled when it could change nothing, so that the key
// stays free for another binding. The test asks enabled() only and never moves the caret, so each
// answer depends on the text just loaded.
TEST(move_command, single_line_fields_pass_keys_they_cannot_use) {
    editing_fixture f(nullptr, false);
    f.set("is_widget", true);
    f.load("ab|");
    EXPECT_FALSE(f.enabled(move("characters", true)));
    EXPECT_TRUE(f.enabled(move("characters", false)));
    EXPECT_FALSE(f.enabled(move("lines", true))) << "not multi-line";
    // The caret end of the selection is already at the end of the text, as in the first case, but
    // moving forward would still drop the selection, so the command must be enabled.
    f.load("[ab]");
    EXPECT_TRUE(f.enabled(move("characters", true))) << "a selection can still collapse";

    // The same rule in a multi-line widget: from the first of two lines the caret can go down but
    // not up.
    editing_fixture multi;
    multi.set("is_widget", true);
    multi.load("a|b\ncd");
    EXPECT_TRUE(multi.enabled(move("lines", true)));
    EXPECT_FALSE(multi.enabled(move("lines", false))) << "the caret cannot move up";
}

// The three "bol" rows go from 4 to the first non-blank at 2, then to 0, then back to 2, while
// "hardbol" goes straight to 0. After "eol", a move down from column 2 of "ab" ends at column 4 of
// "cdef": the caret keeps to line ends instead of keeping column 2. An unknown target leaves the
// caret alone.
TEST(move_to_command, every_target) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"bol to the first non-blank", "  ab|c", {move_to("bol")}, "  |abc"},
               {"bol again to the line start", "  ab|c", {move_to("bol"), move_to("bol")}, "|  abc"},
               {"bol toggles back", "  ab|c", {move_to("bol"), move_to("bol"), move_to("bol")}, "  |abc"},
               {"hardbol", "  ab|c", {move_to("hardbol")}, "|  abc"},
               {"eol", "a|bc\nd", {move_to("eol")}, "abc|\nd"},
               {"hardeol extending", "a|bc\nd", {move_to("hardeol", R"(, "extend": true)")}, "a[bc]\nd"},
               {"bof", "ab\nc|d", {move_to("bof")}, "|ab\ncd"},
               {"eof", "a|b\ncd", {move_to("eof")}, "ab\ncd|"},
               {"eol then down stays at line ends",
                "a|b\ncdef\ng",
                {move_to("eol"), move("lines", true)},
                "ab\ncdef|\ng"},
               {"unknown target", "a|b", {move_to("middle")}, "a|b"},
           });
}

// The jump keeps to the side of the bracket it started on. In "f(a, b)" the inner positions 2 and
// 6 lead to each other, and in "f(a)" the outer positions 1 and 4 do. Between the brackets the
// caret goes to the inner side of the closing one, or past it with force_outer. In an empty pair
// both inner positions are the same, so only force_outer moves the caret.
TEST(move_to_command, brackets_there_and_back) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"just inside the opening", "f(|a, b)", {move_to("brackets")}, "f(a, b|)"},
               {"and back", "f(a, b|)", {move_to("brackets")}, "f(|a, b)"},
               {"before the opening", "f|(a)", {move_to("brackets")}, "f(a)|"},
               {"after the closing", "f(a)|", {move_to("brackets")}, "f|(a)"},
               {"from the middle", "f(a|, b)", {move_to("brackets")}, "f(a, b|)"},
               {"force_outer", "f(a|, b)", {move_to("brackets", R"(, "force_outer": true)")}, "f(a, b)|"},
               {"an empty pair stays", "f(|)", {move_to("brackets")}, "f(|)"},
               {"an empty pair with force_outer",
                "f(|)",
                {move_to("brackets", R"(, "force_outer": true)")},
                "f()|"},
               {"no pair", "a|b", {move_to("brackets")}, "a|b"},
               {"extending", "f(|a)", {move_to("brackets", R"(, "extend": true)")}, "f([a])"},
           });
}

// Each select_lines adds a caret at the same column one line further on, so running it twice makes
// three. Above the first line there is no room, and the added caret merges with the one already
// there. Inverting selects the gaps between regions. A caret splits the text in two, and a full
// selection leaves no gap, so a caret at 0 remains.
TEST(selection_commands, select_lines_scroll_lines_select_all_and_invert) {
    editing_fixture f;
    run_editing_table(
        f,
        {
            {"a caret below", "a|b\ncd\nef", {"select_lines {}"}, "a|b\nc|d\nef"},
            {"twice", "a|b\ncd\nef", {"select_lines {}", "select_lines {}"}, "a|b\nc|d\ne|f"},
            {"above on the first line merges", "a|b\ncd", {R"(select_lines {"forward": false})"}, "a|b\ncd"},
            {"select all", "a|b", {"select_all"}, "[ab]"},
            {"invert", "a[b]c[d]e", {"invert_selection"}, "[a]b[c]d[e]"},
            {"invert everything", "[abc]", {"invert_selection"}, "|abc"},
            {"invert a caret", "a|bc", {"invert_selection"}, "[a][bc]"},
        });
    f.load("|0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    f.run(R"(scroll_lines {"amount": -3})");
    EXPECT_EQ(f.view->target_position.y, 48);
    EXPECT_EQ(f.marked(), "0\n1\n2\n|3\n4\n5\n6\n7\n8\n9") << "the caret is kept on a visible line";
    f.run(R"(scroll_lines {"amount": 100})");
    EXPECT_EQ(f.view->target_position.y, 0) << "stops at the top";
    f.run(R"(scroll_lines {"amount": 0})");
    EXPECT_EQ(f.marked(), "0\n1\n2\n|3\n4\n5\n6\n7\n8\n9");
}

} // namespace
