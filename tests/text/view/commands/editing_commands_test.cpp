// Typing and deleting through the control's commands: every caret, selections replaced, overwrite
// stopping at line ends, single-line fields, append's caret and scroll rules, backspace to tab
// stops, grapheme deletes and word deletes.
#include "text/buffer/view/typing_edits.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_case;
using test_support::editing_fixture;
using test_support::run_editing_table;

// Each row gives a name, the marked text before, the commands and the marked text after.
// Overwriting replaces characters up to the line feed and inserts the rest: with "ab|cd", XYZ
// replaces c and d, and Z goes in before the line feed. At a line end there is nothing to replace,
// so X is simply inserted. Over a selection only the selected text goes: "[ab]cd" becomes "X|cd",
// with c and d untouched.
TEST(editing_commands, typing_replaces_every_selection_and_overwrite_keeps_the_line_feed) {
    editing_fixture f;
    // Keeps the result of the typed line feed down to the characters in the row.
    f.buffer->settings.auto_indent = false;
    run_editing_table(
        f, {
               {"three carets",
                "a|b|c|",
                {R"(insert {"characters": "xy"})"},
                "axy|bxy|cxy|",
                R"(insert {"characters": "xy"})"},
               {"selections replaced", "[one] [|two]", {R"(insert {"characters": "1"})"}, "1| 1|"},
               {"a line feed in the text", "a|b", {R"(insert {"characters": "x\ny"})"}, "ax\ny|b"},
               {"overwrite two before the end",
                "ab|cd\nef",
                {R"(overwrite {"characters": "XY"})"},
                "abXY|\nef",
                R"(overwrite {"characters": "XY"})"},
               {"overwrite three before the end",
                "ab|cd\nef",
                {R"(overwrite {"characters": "XYZ"})"},
                "abXYZ|\nef"},
               {"overwrite at a line end", "ab|\ncd", {R"(overwrite {"characters": "X"})"}, "abX|\ncd"},
               {"overwrite a selection", "[ab]cd", {R"(overwrite {"characters": "X"})"}, "X|cd"},
           });
}

// The commands still report that they ran. What must hold is that the text, the caret and the undo
// groups stay as they were.
TEST(editing_commands, missing_characters_or_a_read_only_buffer_change_nothing) {
    editing_fixture f;
    f.load("ab|");
    EXPECT_TRUE(f.run("insert"));
    // A number is not accepted as text: 5 is treated like missing characters and not typed as "5".
    EXPECT_TRUE(f.run(R"(insert {"characters": 5})"));
    EXPECT_EQ(f.marked(), "ab|");
    EXPECT_EQ(f.last_group(), "") << "groups that changed nothing are dropped";
    f.buffer->read_only = true;
    EXPECT_TRUE(f.run(R"(insert {"characters": "x"})"));
    // The caret stands after b, so on a writable buffer this would leave "a|". An unchanged "ab|"
    // therefore shows that the flag stopped the delete as well as the insert.
    EXPECT_TRUE(f.run("left_delete"));
    EXPECT_EQ(f.marked(), "ab|");
}

TEST(editing_commands, a_single_line_field_cuts_typed_text_at_the_first_line_feed) {
    // The false makes this fixture's view a single-line field; the same insert in a default
    // fixture keeps its line feed.
    editing_fixture f(nullptr, false);
    f.load("a|b");
    // The cut comes before the insert, so "xy" is typed and the line feed and "zz" are lost.
    f.run(R"(insert {"characters": "xy\nzz"})");
    EXPECT_EQ(f.marked(), "axy|b");
    f.load("a[bc]");
    // The line feed comes first here, so the cut leaves an empty string. Replacing "bc" with it
    // still has to erase the selection.
    f.run(R"(insert {"characters": "\nzz"})");
    EXPECT_EQ(f.marked(), "a|") << "nothing typed, the selection still erased";
}

TEST(editing_commands, append_adds_at_the_end_and_follows_the_caret_rules) {
    editing_fixture f;
    // In an empty buffer the caret is at the start and at the end at once. It counts as the start:
    // the caret stays at 0 and does not follow the text.
    f.load("|");
    f.run(R"(append {"characters": "one"})");
    EXPECT_EQ(f.marked(), "|one") << "an empty buffer keeps one caret at 0";

    // In a buffer with text, a caret at the end moves along with it, past the four lines added.
    f.load("x\n\n\n\n\n\n\n\n|");
    f.run(R"(append {"characters": "a\nb\nc\nd\n"})");
    EXPECT_EQ(f.marked(), "x\n\n\n\n\n\n\n\na\nb\nc\nd\n|");
    EXPECT_EQ(f.view->target_position.y, f.view->scroll_limit().y)
        << "a caret at the end scrolls to the new end";

    // This caret is at the start, so it neither moves nor scrolls the view. Only scroll_to_end
    // could do that, and it needs a view that is at its bottom before the append.
    f.load("|x\n\n\n\n\n\n\n\n");
    // Puts the view at the top whatever the load left behind; the check below depends on starting
    // there.
    f.view->set_viewport_position({0, 0}, false);
    f.run(R"(append {"characters": "a\nb\nc\nd\n", "scroll_to_end": true})");
    EXPECT_EQ(f.view->target_position.y, 0) << "scroll_to_end only scrolls a view already at its bottom";

    f.load("|x");
    f.buffer->read_only = true;
    f.run(R"(append {"characters": "y"})");
    EXPECT_EQ(f.marked(), "|x");
    // The caret is before x and y goes in at the end, so the caret keeps its place.
    f.run(R"(append {"characters": "y", "force": true})");
    EXPECT_EQ(f.marked(), "|xy");
    EXPECT_TRUE(f.buffer->read_only) << "force lifts the flag for the insert only";
}

// With tab translation on, a delete inside blanks runs to the nearest stop in its direction: from
// column 8 back to 4, from column 6 back to 4, from column 2 forward to 4. A real tab or a letter
// goes as one character. Deleting backward takes an accent off its letter, while deleting forward
// takes both. Once one region holds selected text, the bare carets beside it delete nothing, so
// "a|b[cd]e|f" loses only "cd".
TEST(editing_commands, deletion_to_tab_stops_graphemes_and_mixed_regions) {
    editing_fixture f;
    f.buffer->settings.translate_tabs_to_spaces = true;
    f.buffer->settings.use_tab_stops = true;
    f.buffer->settings.tab_size = 4;
    run_editing_table(f,
                      {
                          {"four spaces at column 8", "        |x", {"left_delete"}, "    |x", "left_delete"},
                          {"two spaces at column 6", "      |x", {"left_delete"}, "    |x"},
                          {"a tab", "\t|x", {"left_delete"}, "|x"},
                          {"a letter", "    a|x", {"left_delete"}, "    |x"},
                          {"not to a tab stop",
                           "        |x",
                           {R"(left_delete {"delete_to_tab_stop": false})"},
                           "       |x"},
                          {"forward at column 2", "  |  x", {"right_delete"}, "  |x"},
                          {"forward at column 0", "|    x", {"right_delete"}, "|x"},
                          {"a combining accent backward", "e\u0301|x", {"left_delete"}, "e|x"},
                          {"a letter with its accent forward", "|e\u0301x", {"right_delete"}, "|x"},
                          {"only the selected text", "a|b[cd]e|f", {"left_delete"}, "a|b|e|f"},
                          {"at 0 nothing", "|ab", {"left_delete"}, "|ab"},
                          {"every caret", "ab|cd|", {"left_delete"}, "a|c|"},
                      });
    // The same eight blanks now lose one and not four: going back to a tab stop depends on the
    // translation setting.
    f.buffer->settings.translate_tabs_to_spaces = false;
    run_editing_table(f, {{"without translation one character", "        |x", {"left_delete"}, "       |x"}});
}

// A word delete stops at the edge of the word or of the run of blanks it starts in: "|foo bar"
// keeps the blank, and "foo|  bar" loses both blanks but not bar. With sub_words a capital is an
// edge too, so fooBar falls into foo and Bar. A selection is erased exactly as it stands and is
// not widened to a word.
TEST(editing_commands, delete_word_both_ways) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"rest of the first word", "f|oo bar", {"delete_word"}, "f| bar", R"(delete_word)"},
               {"from the start keeps the blank", "|foo bar", {"delete_word"}, "| bar"},
               {"a run of blanks", "foo|  bar", {"delete_word"}, "foo|bar"},
               {"a single blank alone", "foo| bar", {"delete_word"}, "foo|bar"},
               {"backward", "foo bar|", {R"(delete_word {"forward": false})"}, "foo |"},
               {"backward over blanks", "foo  |bar", {R"(delete_word {"forward": false})"}, "foo|bar"},
               {"sub-words", "|fooBar", {R"(delete_word {"sub_words": true})"}, "|Bar"},
               {"sub-words backward",
                "fooBar|",
                {R"(delete_word {"forward": false, "sub_words": true})"},
                "foo|"},
               {"a selection is erased as it is", "[foo] bar", {"delete_word"}, "| bar"},
           });
}

} // namespace

namespace {

TEST(region_edits, paste_and_input_method_edits_keep_the_selection_in_step) {
    editing_fixture f;
    f.load("a[bc]d|e");
    // Two characters at two regions make the 4 returned. The first region loses "bc", and the
    // caret before e gets its own copy.
    EXPECT_EQ(
        insert_text_at_regions(*f.view, f.view->selection()->regions(), u32_range(std::u32string(U"XY"))), 4);
    EXPECT_EQ(f.buffer->all_characters(), U"aXYdXYe");

    f.load("one [two] three");
    // The region is passed with its ends swapped, 7 to 4, while the selection holds 4 to 7. They
    // must still be matched; the selection then shrinks to 4 to 5 around the new "2".
    replace_region_text(*f.view, {7, 4, -1.0}, u32_range(std::u32string(U"2")));
    EXPECT_EQ(f.marked(), "one [2] three") << "the matching region, either way round, covers the new text";

    f.load("[ab]c|");
    // A group opened and closed with no change between leaves nothing behind. The erase then runs
    // with no group opened by the test, and last_group is still empty after it.
    f.buffer->begin_edit("x");
    f.buffer->end_edit();
    // Only selected text goes: the bare caret after c deletes nothing, unlike a caret under
    // left_delete.
    erase_selection_in_edit(*f.view);
    EXPECT_EQ(f.marked(), "|c|");
    EXPECT_EQ(f.last_group(), "");
    // Position 0 has no text before it, and that counts as only whitespace.
    EXPECT_TRUE(only_whitespace_before(*f.view, 0));
}

} // namespace
