// Bookmarks, misspellings, changes against the reference and links through the control's commands,
// in the editing-script notation.
#include "core/text/inline_buffer.h"
#include "platform/window/command_string.h"
#include "text/buffer/commands/region_jumps.h"
#include "text/storage/support/word_list_dictionary.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;
using test_support::run_editing_table;

// The command belongs to the control, so callers must not delete it, and the result is null when
// the control has no command of that name.
command* find(editing_fixture& f, const char* name) {
    return f.control->find_command(substring(name));
}

// A missing command answers "(missing)", which keeps it apart from a command whose caption is
// empty, as select_bookmark's is past the end of its list. The text is copied into a string
// because the buffer it may lie in ends with this function.
std::string caption_of(editing_fixture& f, const char* name, const value& args) {
    inline_buffer out;
    command* c = find(f, name);
    return c ? std::string(c->caption_in_context(args, {}, &out)) : std::string("(missing)");
}

// Without a name the object holds just the index, as a menu entry for the default bookmarks would.
value index_args(int64_t index, const char* name = nullptr) {
    value args = value::make_object();
    args.members()["index"] = value(index);
    if (name)
        args.members()["name"] = value(name);
    return args;
}

// Arguments with an "event" at the middle of the character at position.
value event_at(editing_fixture& f, int64_t position, double dx = 2) {
    // The layout position is relative to the text, so the text's origin is added to get a point in
    // the control. The small offsets to the right and downwards move the point off the character's
    // corner and into it.
    const vec2 origin = f.control->text_origin();
    const vec2 at = f.view->text_to_layout(position);
    value event = value::make_object();
    set_event_position_args(event, origin.x + at.x + dx, origin.y + at.y + 4);
    value args = value::make_object();
    args.members()["event"] = std::move(event);
    return args;
}

// Sets the selection the marked text shows, leaving the text (and what is kept on it) alone.
void select(editing_fixture& f, const std::string& marked) {
    std::u32string text;
    std::vector<text_region> regions;
    ASSERT_TRUE(test_support::parse_marked(utf8_to_utf32(marked), text, regions));
    // Guards against a marked text that has gone out of step with the buffer: its offsets would
    // then point at other characters. A failed assertion here leaves just this helper, and the
    // calling test goes on.
    ASSERT_EQ(text, f.buffer->all_characters());
    f.view->selection()->regions() = region_set_from_vector(regions);
}

// Runs one command from a selection and answers the selection it leaves.
std::string after(editing_fixture& f, const std::string& marked, const std::string& command) {
    select(f, marked);
    // A fatal assertion needs a function that returns nothing, so a failed command is reported
    // here and the selection is returned all the same.
    EXPECT_TRUE(f.run(command)) << command;
    return f.marked();
}

// A bookmark keeps the caret's exact place and not just its line: set at "a|" and "c|", offsets 1
// and 5, it is those offsets that the walk returns to. From "|a" at offset 0 the bookmark at 1
// still lies ahead, so going back wraps to 5.
TEST(mark_commands, bookmarks_toggle_walk_and_wrap) {
    editing_fixture f;
    f.load("a|\nb\nc|\nd\n");
    ASSERT_TRUE(f.run("toggle_bookmark"));
    EXPECT_EQ(bookmark_count(*f.view, "bookmarks"), 2u);
    EXPECT_EQ(after(f, "a\nb\nc\nd|\n", "next_bookmark"), "a|\nb\nc\nd\n") << "next wraps to the first";
    EXPECT_EQ(f.last_group(), "next_bookmark");
    EXPECT_EQ(after(f, "a\nb|\nc\nd\n", "next_bookmark"), "a\nb\nc|\nd\n");
    EXPECT_EQ(after(f, "|a\nb\nc\nd\n", "prev_bookmark"), "a\nb\nc|\nd\n") << "prev wraps to the last";
    EXPECT_EQ(after(f, "a\nb|\nc\nd\n", "select_all_bookmarks"), "a|\nb\nc|\nd\n");

    // Back to one caret, so that the toggle touches the first bookmark and leaves the one on the
    // third line.
    select(f, "a|\nb\nc\nd\n");
    ASSERT_TRUE(f.run("toggle_bookmark"));
    EXPECT_EQ(bookmark_count(*f.view, "bookmarks"), 1u) << "a caret on a bookmark removes it";
    ASSERT_TRUE(f.run("toggle_bookmark"));
    EXPECT_EQ(bookmark_count(*f.view, "bookmarks"), 2u) << "and a second toggle puts it back";

    ASSERT_TRUE(f.run(R"(toggle_bookmark {"name": "other"})"));
    EXPECT_EQ(bookmark_count(*f.view, "other"), 1u);
    ASSERT_TRUE(f.run(R"(clear_bookmarks {"name": "other"})"));
    EXPECT_EQ(bookmark_count(*f.view, "other"), 0u);
    EXPECT_EQ(bookmark_count(*f.view, "bookmarks"), 2u) << "sets of two names are independent";
    ASSERT_TRUE(f.run("clear_bookmarks"));
    EXPECT_EQ(bookmark_count(*f.view, "bookmarks"), 0u);
    EXPECT_EQ(after(f, "a\nb|\nc\nd\n", "next_bookmark"), "a\nb|\nc\nd\n") << "no bookmarks, no move";
}

// The command fills a menu with one entry per index. With no bookmarks, entry 0 is shown but
// disabled as a placeholder; entries past the last bookmark are hidden and have an empty caption.
TEST(mark_commands, select_bookmark_lists_lines_and_hides_past_the_end) {
    editing_fixture f;
    command* select_command = find(f, "select_bookmark");
    ASSERT_NE(select_command, nullptr);
    f.load("a\nb\nc\nd|\n");
    EXPECT_EQ(caption_of(f, "select_bookmark", index_args(0)), "(No Bookmarks)");
    EXPECT_TRUE(select_command->is_visible(index_args(0)));
    EXPECT_FALSE(select_command->is_enabled(index_args(0)));
    EXPECT_FALSE(select_command->is_visible(value())) << "only menu entries with an index show";
    ASSERT_TRUE(f.run("toggle_bookmark"));
    select(f, "a\nb|\nc\nd\n");
    ASSERT_TRUE(f.run("toggle_bookmark"));
    EXPECT_EQ(caption_of(f, "select_bookmark", index_args(0)), "Line 2");
    EXPECT_EQ(caption_of(f, "select_bookmark", index_args(1)), "Line 4");
    EXPECT_FALSE(select_command->is_visible(index_args(3)));
    EXPECT_FALSE(select_command->is_enabled(index_args(3)));
    EXPECT_EQ(caption_of(f, "select_bookmark", index_args(3)), "");
    EXPECT_EQ(after(f, "|a\nb\nc\nd\n", R"(select_bookmark {"index": 1})"), "a\nb\nc\nd|\n");
}

// The caret may stand inside a misspelled word, and that word must not be its own answer. From
// inside bdd, next goes to wrng, and from inside wrng, prev goes to bdd. Past the last one or
// before the first the walk wraps, and it selects the whole word.
TEST(mark_commands, misspellings_are_walked_from_inside_a_word) {
    editing_fixture f;
    f.load("good bdd good wrng");
    EXPECT_FALSE(f.enabled("next_misspelling")) << "no dictionaries, no misspellings";
    // With good as the one known word, bdd at 5 to 8 and wrng at 14 to 18 are the misspellings.
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"good"});
    f.buffer->storage().set_spell_checking({words}, "source");
    run_editing_table(f,
                      {
                          {"next from inside a word",
                           "good b|dd good wrng",
                           {"next_misspelling"},
                           "good bdd good [wrng]",
                           "next_misspelling"},
                          {"next wraps", "good bdd good wr|ng", {"next_misspelling"}, "good [bdd] good wrng"},
                          {"prev from inside a word",
                           "good bdd good wr|ng",
                           {"prev_misspelling"},
                           "good [bdd] good wrng",
                           "prev_misspelling"},
                          {"prev wraps", "go|od bdd good wrng", {"prev_misspelling"}, "good bdd good [wrng]"},
                      });
    // The dictionary is still in place, but each word is known, so there is nowhere to go.
    f.load("good good|");
    EXPECT_FALSE(f.enabled("next_misspelling"));
}

// The offsets bound the word with the end left out: wrng covers 5 to 9. The caret at 9 sits at the
// word's end and stays there as the word grows by one letter, which puts it at 10.
TEST(mark_commands, correct_spelling_replaces_the_word) {
    editing_fixture f;
    run_editing_table(f, {{"a correction",
                           "good wrng| x",
                           {R"(correct_spelling {"begin": 5, "end": 9, "correction": "wrong"})"},
                           "good wrong| x",
                           R"(correct_spelling {"begin": 5, "correction": "wrong", "end": 9})"}});
}

TEST(mark_commands, revert_hunk_restores_the_whole_hunk) {
    editing_fixture f;
    // Event points are worked out from the laid-out text, so the control is given a size first.
    f.control->set_bounds({0, 0, 400, 64});
    f.load("a\nb\nc\nd\n");
    f.buffer->set_reference();
    EXPECT_FALSE(f.enabled("revert_hunk")) << "nothing changed yet";
    // Both replacements keep the length, so c is still at 4 to 5 after b has changed. The two
    // changed lines are neighbours and form one hunk.
    text_region b{2, 3, -1.0};
    f.buffer->replaceCharacters(b, u32_range(std::u32string(U"B")), true);
    text_region c{4, 5, -1.0};
    f.buffer->replaceCharacters(c, u32_range(std::u32string(U"C")), true);
    ASSERT_TRUE(f.enabled("revert_hunk"));

    command* revert = find(f, "revert_hunk");
    EXPECT_TRUE(revert->is_visible(value())) << "from a key binding it always shows";
    EXPECT_FALSE(revert->is_visible(event_at(f, 0))) << "a gutter click on a line without a hunk";
    EXPECT_TRUE(revert->is_visible(event_at(f, 2)));

    // The caret is on the first changed line alone, at the end of the B.
    f.view->selection()->regions() = region_set_from_region({3, 3, -1.0});
    ASSERT_TRUE(f.run("revert_hunk"));
    EXPECT_EQ(f.buffer->text(), "a\nb\nc\nd\n") << "both lines of the hunk come back";
    EXPECT_EQ(f.last_group(), "revert_hunk");

    text_region d{6, 7, -1.0};
    f.buffer->replaceCharacters(d, u32_range(std::u32string(U"D")), true);
    // Run directly on the command so that the event can be passed as built. The event picks the
    // line to revert.
    revert->run(event_at(f, 6), {});
    EXPECT_EQ(f.buffer->text(), "a\nb\nc\nd\n") << "the line under the event";
}

// The setting turns inserted tabs into spaces, and reverting inserts text too. It has to leave
// that step out, or the line would still differ from the reference after being reverted.
TEST(mark_commands, reverting_keeps_tabs_when_the_buffer_translates_them) {
    editing_fixture f;
    f.buffer->settings.translate_tabs_to_spaces = true;
    f.load("\tx\n");
    f.buffer->set_reference();
    // Covers the tab, the x and the line feed, so the whole first line is replaced.
    text_region all{0, 3, -1.0};
    f.buffer->replaceCharacters(all, u32_range(std::u32string(U"y\n")), true);
    f.view->selection()->regions() = region_set_from_region({0, 0, -1.0});
    ASSERT_TRUE(f.run("revert_modification"));
    EXPECT_EQ(f.buffer->text(), "\tx\n") << "the reference comes back as it was";
}

TEST(mark_commands, modifications_are_walked) {
    editing_fixture f;
    f.load("a\nb\nc\nd\n");
    EXPECT_FALSE(f.enabled("next_modification"));
    f.buffer->set_reference();
    f.buffer->insertCharacters(2, u32_range(std::u32string(U"X")), true, false);
    // The offset counts the X put in before: d was at 6 in the loaded text and is at 7 now.
    f.buffer->insertCharacters(7, u32_range(std::u32string(U"Y")), true, false);
    // The walk selects just the inserted characters, not the whole changed line.
    EXPECT_EQ(after(f, "|a\nXb\nc\nYd\n", "next_modification"), "a\n[X]b\nc\nYd\n");
    EXPECT_EQ(after(f, "a\nXb\nc|\nYd\n", "next_modification"), "a\nXb\nc\n[Y]d\n");
    EXPECT_EQ(after(f, "a\nXb\nc\nYd|\n", "next_modification"), "a\n[X]b\nc\nYd\n") << "wraps";
    EXPECT_EQ(after(f, "a\nXb\nc|\nYd\n", "prev_modification"), "a\n[X]b\nc\nYd\n");
}

// The caption depends on the place as well as on the state. Without an event it is the neutral
// text; with one on a changed line it says Show or Hide according to whether that hunk is open.
TEST(mark_commands, toggle_inline_diff_captions) {
    editing_fixture f;
    f.control->set_bounds({0, 0, 400, 64});
    f.load("a\nb\nc\n");
    f.buffer->set_reference();
    text_region b{2, 3, -1.0};
    f.buffer->replaceCharacters(b, u32_range(std::u32string(U"B")), true);
    EXPECT_EQ(caption_of(f, "toggle_inline_diff", value()), "Toggle Diff Hunk");
    EXPECT_EQ(caption_of(f, "toggle_inline_diff", event_at(f, 2)), "Show Diff Hunk");
    find(f, "toggle_inline_diff")->run(event_at(f, 2), {});
    EXPECT_EQ(caption_of(f, "toggle_inline_diff", event_at(f, 2)), "Hide Diff Hunk");
    EXPECT_FALSE(find(f, "toggle_inline_diff")->is_visible(event_at(f, 0)));
}

// The link is looked for around the character under the event. The first covers offsets 4 to 27,
// so 10 lies inside it; the second starts at 34, needs no scheme, and ends before the comma.
// Offset 1 is in a plain word, which leaves the general caption and hides the entry.
TEST(mark_commands, open_context_url_finds_the_link_under_the_pointer) {
    editing_fixture f;
    f.control->set_bounds({0, 0, 4000, 64});
    command* open = find(f, "open_context_url");
    ASSERT_NE(open, nullptr);
    f.load("see https://example.com/a/b. Then www.example.org/x?y=1, done");
    EXPECT_EQ(caption_of(f, "open_context_url", event_at(f, 10)), "Open https://example.com/a/b")
        << "a trailing full stop is not part of the link";
    EXPECT_TRUE(open->is_visible(event_at(f, 10)));
    EXPECT_EQ(caption_of(f, "open_context_url", event_at(f, 36)), "Open www.example.org/x?y=1");
    EXPECT_EQ(caption_of(f, "open_context_url", event_at(f, 1)), "Open URL");
    EXPECT_FALSE(open->is_visible(event_at(f, 1)));
    EXPECT_FALSE(open->is_visible(value())) << "without an event there is no link";

    // Offset 5 would lie inside a link if the word were shorter. With its 18 characters of prefix
    // the word is 3,018 long.
    f.load("https://a.example/" + std::string(3000, 'x'));
    EXPECT_FALSE(open->is_visible(event_at(f, 5))) << "a 3,000-character word offers nothing";
}

} // namespace
