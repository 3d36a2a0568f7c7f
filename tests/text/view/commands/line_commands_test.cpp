// Whole-line editing and whole-text white space through the control's commands: indent, unindent,
// join, duplicate and swap lines, trailing white space, the final line feed and indentation
// detection with its status text.
#include "core/concurrency/work_queue.h"
#include "text/buffer/commands/trailing_whitespace.h"
#include "text/buffer/selection/region_keys.h"
#include "text/view/notify/notification_manager.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;
using test_support::run_editing_table;

// Indent works on lines rather than on selections: two carets on one line still add a single tab.
// The line a selection ends on is left out when the selection reaches just its start, so
// "[a\nb\n]c" changes a and b but not c. Unindent uses the same set of lines and takes one level
// at most from each.
TEST(line_commands, indent_and_unindent_touch_each_line_once) {
    editing_fixture f;
    // The unindent rows depend on this width. With 4, six leading spaces lose four and keep two,
    // while "  \tx" loses its two spaces and stops at the tab, which stays for another unindent.
    f.buffer->settings.tab_size = 4;
    // A row holds its name, the marked text before, the commands to run and the marked text
    // expected afterwards. In marked text "|" is a caret and "[" with "]" bounds a selection.
    run_editing_table(
        f, {
               {"a caret", "a|b", {"indent"}, "\ta|b", "indent"},
               {"two carets on one line", "a|b|c", {"indent"}, "\ta|b|c"},
               {"the last line touched only at its start", "[a\nb\n]c", {"indent"}, "\t[a\n\tb\n]c"},
               {"empty lines stay empty", "[a\n\nb]", {"indent"}, "\t[a\n\n\tb]"},
               {"an empty line with a caret", "a\n|\nb", {"indent"}, "a\n|\nb"},
               {"unindent a tab", "\ta|", {"unindent"}, "a|", "unindent"},
               {"unindent at most tab_size spaces", "      x|", {"unindent"}, "  x|"},
               {"a tab after spaces is left", "  \tx|", {"unindent"}, "\tx|"},
               {"no leading white space", "x|\n\ty", {"unindent"}, "x|\n\ty"},
               {"mixed lines", "[\ta\n    b\nc]", {"unindent"}, "[a\nb\nc]"},
               {"the last line touched only at its start", "[\ta\n]\tb", {"unindent"}, "[a\n]\tb"},
           });
}

// With translation on, one level becomes tab_size spaces, here two, on each selected line. The
// selection still starts at the same letter, after the inserted blanks, just as it does when a
// real tab is inserted.
TEST(line_commands, indent_translates_its_tab_when_the_buffer_asks) {
    editing_fixture f;
    f.buffer->settings.tab_size = 2;
    f.buffer->settings.translate_tabs_to_spaces = true;
    run_editing_table(f, {{"spaces", "[a\nb]", {"indent"}, "  [a\n  b]"}});
}

// Joining removes the line feed with the blanks on both sides of it, then decides whether one
// space goes back in. After a letter it does; after "(" or a quote it does not, and neither does
// it when the next line is empty. In "a  |\n\tb" two spaces, the line feed and the tab shrink to
// one space, and the caret ends up before it. A selection over two lines removes two line feeds,
// since its last line is joined with the one after it.
TEST(line_commands, join_lines_follows_the_punctuation_rule) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"after an opening parenthesis", "f(|\n    x)", {"join_lines"}, "f(|x)", "join_lines"},
               {"after a letter", "a|b\n    cd", {"join_lines"}, "ab| cd"},
               {"after a quote", "s = \"|\n  x\"", {"join_lines"}, "s = \"|x\""},
               {"blanks on both sides go", "a  |\n\tb", {"join_lines"}, "a| b"},
               {"an empty next line leaves no blank", "a|\n\nb", {"join_lines"}, "a|\nb"},
               {"the last line", "a\nb|", {"join_lines"}, "a\nb|"},
               {"a selection joins its lines and the next", "[a\n  b]\nc", {"join_lines"}, "[a b] c"},
               {"two carets", "a|\nb\nc|\nd", {"join_lines"}, "a| b\nc| d"},
           });
}

// An empty selection copies its whole line and the caret goes to the lower copy: in "a|b\nc" it
// moves from offset 1 to 4. A selection with text copies just that text right behind itself and
// then covers the copy, so 0 to 2 becomes 2 to 4. On a last line without a line feed one is put
// between the two copies, and the text still ends without one.
TEST(line_commands, duplicate_line_copies_lines_or_selections) {
    editing_fixture f;
    run_editing_table(f, {
                             {"a caret", "a|b\nc", {"duplicate_line"}, "ab\na|b\nc", "duplicate_line"},
                             {"no final line feed", "ab\nc|", {"duplicate_line"}, "ab\nc\nc|"},
                             {"a selection", "[ab]c", {"duplicate_line"}, "ab[ab]c"},
                             {"two carets", "a|\nb|", {"duplicate_line"}, "a\na|\nb\nb|"},
                         });
    // The copy goes in like typed text and obeys tab translation, while the original line keeps
    // its tab. Swapping lines differs here: it moves text without translating it.
    f.buffer->settings.translate_tabs_to_spaces = true;
    f.buffer->settings.tab_size = 4;
    run_editing_table(f, {{"tabs become spaces in the copy", "\tx|", {"duplicate_line"}, "\tx\n    x|"}});
}

// A block is the run of adjacent lines that hold carets or selections, and the line next to it
// changes places with it. When the last line has no line feed the separator stays in the middle,
// so "a\nb" becomes "b\na" with the same length and no line feed at the end. At either end of the
// text there is no line to change places with, and nothing moves.
TEST(line_commands, swap_lines_move_blocks_and_keep_tabs) {
    editing_fixture f;
    // Translation is on so that the rows with a tab prove something: if the moved lines were
    // inserted like typed text, "\ta" would come out with spaces.
    f.buffer->settings.translate_tabs_to_spaces = true;
    run_editing_table(
        f, {
               {"the first line does not go up", "a|\nb", {"swap_line_up"}, "a|\nb"},
               {"up from the last line without a final line feed", "a\nb|", {"swap_line_up"}, "b|\na"},
               {"up from a middle line", "a\nb|\nc", {"swap_line_up"}, "b|\na\nc", "swap_line_up"},
               {"adjacent carets move as one block", "a\nb|\nc|\nd", {"swap_line_up"}, "b|\nc|\na\nd"},
               {"a selection of whole lines", "a\n[b\nc\n]d", {"swap_line_up"}, "[b\nc\n]a\nd"},
               {"tabs move unchanged", "x\n\ta|", {"swap_line_up"}, "\ta|\nx"},
               {"down into the last line", "a|\nb", {"swap_line_down"}, "b\na|"},
               {"down with a final line feed", "a|\nb\n", {"swap_line_down"}, "b\na|\n"},
               {"the last line does not go down", "a\nb|", {"swap_line_down"}, "a\nb|"},
               {"down from the first of three", "\ta|\nb\nc", {"swap_line_down"}, "b\n\ta|\nc"},
               {"up and down again", "a\nb|\nc", {"swap_line_up", "swap_line_down"}, "a\nb|\nc"},
           });
}

// Keyed region sets follow one of two rules when lines swap. A set with stay_flag keeps its place
// by line, and a set without it goes along with its characters. Both start on the second line
// here, so a single swap tells them apart.
TEST(line_commands, swapping_keeps_staying_sets_at_their_line) {
    editing_fixture f;
    f.load("a\nbb|\nc");
    // A mark at the start of the second line, and the second "b" as a word.
    keyed_region_map& keyed = f.view->selection()->keyed_regions();
    region_entry stays;
    stays.flags = region_entry::stay_flag;
    // In "a\nbb\nc" the second line starts at offset 2. After the swap the text is "bb\na\nc" and
    // that line starts at 3, which is why the mark's number changes although its line does not.
    region_set_add(stays.regions, {2, 2, -1.0});
    keyed[region_key(substring("marks"))] = std::move(stays);
    region_entry travels;
    region_set_add(travels.regions, {3, 4, -1.0});
    keyed[region_key(substring("words"))] = std::move(travels);

    ASSERT_TRUE(f.run("swap_line_up"));
    EXPECT_EQ(f.marked(), "bb|\na\nc");
    EXPECT_EQ(keyed[region_key(substring("marks"))].regions[0].a, 3) << "still at the second line's start";
    const text_region moved = keyed[region_key(substring("words"))].regions[0];
    EXPECT_EQ(moved.a, 1) << "moved with its text";
    EXPECT_EQ(moved.b, 2);

    // The opposite swap must bring back text, caret and both sets exactly, so that neither rule
    // drifts over repeated swaps.
    ASSERT_TRUE(f.run("swap_line_down"));
    EXPECT_EQ(f.marked(), "a\nbb|\nc");
    EXPECT_EQ(keyed[region_key(substring("marks"))].regions[0].a, 2);
    EXPECT_EQ(keyed[region_key(substring("words"))].regions[0].a, 3);
}

// The line that moves down has a line feed and the one it passes has none. In "bb\na" the two
// letters take offsets 0 and 1 and the line feed 2, so the word goes from 0..1 to 3..4. Counting
// just the two letters passed over would put it one too early, on the line feed.
TEST(line_commands, a_set_travelling_below_a_last_line_without_a_line_feed_stays_on_its_text) {
    editing_fixture f;
    f.load("a|\nbb");
    keyed_region_map& keyed = f.view->selection()->keyed_regions();
    region_entry word;
    region_set_add(word.regions, {0, 1, -1.0});
    keyed[region_key(substring("words"))] = std::move(word);
    ASSERT_TRUE(f.run("swap_line_down"));
    EXPECT_EQ(f.marked(), "bb\na|");
    const text_region moved = keyed[region_key(substring("words"))].regions[0];
    EXPECT_EQ(moved.a, 3) << "past the line feed put in between";
    EXPECT_EQ(moved.b, 4);
}

// The option's default is the same as true: the row without arguments also removes the blanks in
// front of the caret. With false, "ab  |  " keeps the two spaces before the caret and loses the
// two after it, while lines without a caret are trimmed as usual. A line of nothing but a tab
// becomes empty.
TEST(line_commands, trailing_white_space_goes_except_before_carets_or_outside_modified_lines) {
    editing_fixture f;
    run_editing_table(
        f, {
               {"every line",
                "a  \n\t\n|",
                {"trim_trailing_white_space"},
                "a\n\n|",
                "trim_trailing_white_space"},
               {"a caret inside the run keeps what lies before it",
                "ab  |  \nc ",
                {R"(trim_trailing_white_space {"trim_on_caret": false})"},
                "ab  |\nc"},
               {"trim_on_caret true takes all", "ab  |  \n", {"trim_trailing_white_space"}, "ab|\n"},
           });

    f.load("a  \nb  \nc  \n|");
    // The reference has to be taken before the insertion. Taken afterwards it would already
    // contain the x, and no line would count as modified.
    f.buffer->set_reference();
    // Each line is four characters long with its line feed, so offset 4 is the start of the second
    // line.
    f.buffer->insertCharacters(4, u32_range(U"x"), true, true);
    ASSERT_TRUE(f.run(R"(trim_trailing_white_space {"only_modified": true})"));
    EXPECT_EQ(f.marked(), "a  \nxb\nc  \n|") << "only the modified line";
}

// The same buffer goes through three saves, and each starts from what the one before left. The
// order matters: the first two must leave the spaces after b in place for the last one to remove.
TEST(line_commands, trimming_before_a_save_follows_the_settings) {
    editing_fixture f;
    f.load("a  \nb  |");
    f.buffer->set_reference();
    f.buffer->insertCharacters(0, u32_range(U"x"), true, true);
    // Mode all ignores carets, so the second line keeps its spaces here for one reason: it does
    // not differ from the reference.
    f.buffer->settings.trim_on_save = trim_on_save_mode::all;
    trim_on_save(*f.buffer, f.view.get());
    EXPECT_EQ(f.marked(), "xa\nb  |") << "only modified lines by default";

    // With the limit to modified lines lifted, the caret is the one thing left that protects the
    // second line.
    f.buffer->settings.trim_only_modified_white_space = false;
    f.buffer->settings.trim_on_save = trim_on_save_mode::not_on_caret;
    trim_on_save(*f.buffer, f.view.get());
    EXPECT_EQ(f.marked(), "xa\nb  |") << "white space before the caret stays";
    // Without a view there are no carets to respect, so the mode set above no longer holds
    // anything back. The caret of the view that does exist is pulled back to the new end of its
    // line.
    trim_on_save(*f.buffer, nullptr);
    EXPECT_EQ(f.marked(), "xa\nb|");
}

// A line feed inserted at the caret's own offset could push the caret onto the new last line; it
// has to stay behind the b. An empty text gets no line feed, and a text that ends with one gets no
// second.
TEST(line_commands, ensure_newline_at_eof_keeps_the_caret_before_it) {
    editing_fixture f;
    run_editing_table(f, {
                             {"added", "ab|", {"ensure_newline_at_eof"}, "ab|\n", "ensure_newline_at_eof"},
                             {"an empty text", "|", {"ensure_newline_at_eof"}, "|"},
                             {"already there", "a\n|", {"ensure_newline_at_eof"}, "a\n|"},
                         });
}

TEST(line_commands, detect_indentation_sets_the_view_and_reports) {
    work_queue queue;
    // The target is a process-wide pointer to this local object, so it is set back to null at the
    // end of the test, before the object goes away.
    NotificationManager status(true, queue, nullptr);
    set_process_notification_target(&status);
    // When detected is false, the remaining fields hold the values the locals start with, because
    // the command is expected to write no setting at all.
    struct detect_case {
        const char* name;
        const char* text;
        bool detected;
        bool translate;
        double tab_size;
        const char* message;
    };
    const std::vector<detect_case> cases = {
        {"tabs", "a\n\tb\n\t\tc\n", true, false, 4,
         "Detect Indentation: Setting indentation to tabs with width 4"},
        {"four and eight spaces", "a\n    b\n        c\n    d\n", true, true, 4,
         "Detect Indentation: Setting indentation to 4 spaces"},
        {"no indented line", "a\nb\n", false, false, 0, ""},
    };
    for (const detect_case& c : cases) {
        SCOPED_TRACE(c.name);
        editing_fixture f;
        // The status object is shared by the cases. Without this reset the last case, which
        // expects no message, would read the text of the one before it.
        status.statusMessage(substring(""));
        f.load(c.text);
        ASSERT_TRUE(f.run("detect_indentation"));
        // The answer of get_bool tells whether the view has the setting at all. The starting
        // values false and 0 remain when nothing was detected.
        bool translate = false;
        double tab_size = 0;
        EXPECT_EQ(f.values->get_bool("translate_tabs_to_spaces", translate), c.detected);
        EXPECT_EQ(translate, c.translate);
        f.values->get_double("tab_size", tab_size);
        EXPECT_EQ(tab_size, c.tab_size);
        EXPECT_EQ(status.last_status(), c.message);
    }

    // A new fixture and an emptied status text, so a message found below could come just from this
    // run.
    editing_fixture quiet;
    status.statusMessage(substring(""));
    quiet.load("a\n\tb\n");
    ASSERT_TRUE(quiet.run(R"(detect_indentation {"show_message": false})"));
    EXPECT_EQ(status.last_status(), "");
    quiet.set("is_widget", value(true));
    EXPECT_FALSE(quiet.enabled("detect_indentation")) << "input fields have no indentation to detect";
    set_process_notification_target(nullptr);
}

} // namespace
