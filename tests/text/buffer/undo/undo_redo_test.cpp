// Undo groups as users meet them: typing merges on the clock, command texts stay valid JSON, undo
// and redo (hard and soft) with parked caret moves, gluing, provisional edits, macros, rollback,
// clearing and the save point.
#include "core/concurrency/clock.h"
#include "core/json/json_reader.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/typing.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Adds a hand-driven clock and one selection to the buffer, and clears the history so that group
// counts start from 0.
struct typing_fixture : buffer_fixture {
    manual_tick_clock clock{1000};
    SP<TextBufferSelection> selection = buffer->add_selection();

    explicit typing_fixture(const std::u32string& text = {}) : buffer_fixture(text) {
        buffer->set_clock(clock);
        buffer->clear_undo();
    }
    void type(const std::u32string& text) { type_into(*buffer, *selection, text); }
    void move(std::vector<int64_t> carets) { move_carets(*buffer, *selection, carets); }
    // The command texts of the undo groups, oldest first.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < buffer->undo_history().size(); ++i)
            out.push_back(*buffer->undo_history().at(i)->command);
        return out;
    }
    // The b end of the first region, which is where the caret stands.
    int64_t caret() const { return selection->regions()[0].b; }
};

using strings = std::vector<std::string>;

TEST(undo_merge, the_window_counts_from_the_groups_first_keystroke) {
    typing_fixture f;
    f.type(U"a");
    f.clock.advance(1999);
    f.type(U"b");
    EXPECT_EQ(f.commands(), strings{"insert {\"characters\": \"ab\"}"});

    // "c" comes 1001 after "b" but 2001 after "a". The start of the group counts, so "c" gets a
    // group of its own; measured from "b" it would have merged.
    typing_fixture g;
    g.type(U"a");
    g.clock.advance(1000);
    g.type(U"b");
    g.clock.advance(1001);
    g.type(U"c");
    EXPECT_EQ(g.commands(), (strings{"insert {\"characters\": \"ab\"}", "insert {\"characters\": \"c\"}"}));
}

TEST(undo_merge, spaces_and_line_feeds_start_groups_and_texts_stay_json) {
    struct row {
        std::u32string typed;
        strings groups;
    };
    // A space or line feed after other text starts a group, but a run of them stays together and
    // the letters that follow join it: "a  b" gives "a" and "  b". Quotes, backslashes and control
    // characters must come out escaped.
    const row rows[] = {
        {U"ab cd", {"insert {\"characters\": \"ab\"}", "insert {\"characters\": \" cd\"}"}},
        {U"a  b", {"insert {\"characters\": \"a\"}", "insert {\"characters\": \"  b\"}"}},
        {U"x\n\n\ny", {"insert {\"characters\": \"x\"}", "insert {\"characters\": \"\\n\\n\\ny\"}"}},
        {U"a\"b\\c", {"insert {\"characters\": \"a\\\"b\\\\c\"}"}},
        {U"a\tb\rc\x01", {"insert {\"characters\": \"a\\tb\\rc\\u0001\"}"}},
    };
    for (const row& r : rows) {
        typing_fixture f;
        f.type(r.typed);
        EXPECT_EQ(f.commands(), r.groups);
        std::u32string joined;
        for (const std::string& command : f.commands()) {
            // Skips the 7 characters of "insert ", so that the argument alone is parsed.
            const json_parse_result parsed = parse_json(substring(command.data() + 7, command.size() - 7));
            ASSERT_TRUE(parsed) << command;
            joined += utf8_to_utf32(parsed.document.members().at("characters").string_value());
        }
        // The groups' characters, decoded and joined in order, give back the typing with nothing
        // lost or doubled.
        EXPECT_EQ(joined, r.typed);
        EXPECT_EQ(f.text(), r.typed);
    }
}

TEST(undo_merge, a_command_that_changes_nothing_leaves_no_trace) {
    typing_fixture f(U"abc");
    recording_listener listener;
    listener.listen(*f.buffer);
    f.type(U"x");
    // Forgets the events of the typing, so the list holds just what the empty group causes.
    listener.events.clear();
    f.buffer->begin_edit("noop");
    f.buffer->end_edit(nullptr, true, false);
    // Only the history listeners hear of the dropped group.
    EXPECT_EQ(listener.events, strings{"history"});
    // The group was closed with merging allowed, but as it changed nothing, it ends merging
    // instead.
    EXPECT_FALSE(f.buffer->may_merge());
    EXPECT_EQ(f.buffer->undo_history().size(), 1u);
    // Repeating a command merges as a repetition.
    f.buffer->begin_edit("duplicate_line");
    f.insert(0, U"d");
    f.buffer->end_edit(nullptr, true, false);
    f.buffer->begin_edit("duplicate_line");
    f.insert(0, U"d");
    f.buffer->end_edit(nullptr, true, false);
    // Both groups were closed with merging allowed and have the same command, so they count as one
    // with two repeats.
    EXPECT_EQ(f.buffer->top_undo_command(), (undo_caption{"duplicate_line", 2}));
}

// Builds four groups: a move to 2, the typing of "ab", and moves to 5 and 7. Hard undo and redo go
// from one text change to another, while the soft forms go one group at a time.
TEST(undo_redo, caret_moves_undo_with_the_newest_text_change_and_soft_undo_steps) {
    typing_fixture f(U"0123456789");
    f.move({2});
    f.type(U"ab");
    f.move({5});
    f.move({7});
    EXPECT_TRUE(f.buffer->is_dirty());
    // One undo passes both later moves and the typing, and the caret returns to 2, where the
    // typing began.
    f.buffer->undo(nullptr);
    EXPECT_EQ(f.text(), U"0123456789");
    EXPECT_EQ(f.caret(), 2);
    // The redo stops right after the typing, at 4. The moves to 5 and 7 stay for the soft redos.
    f.buffer->redo(nullptr);
    EXPECT_EQ(f.text(), U"01ab23456789");
    EXPECT_EQ(f.caret(), 4);
    f.buffer->soft_redo(nullptr);
    EXPECT_EQ(f.caret(), 5);
    f.buffer->soft_redo(nullptr);
    EXPECT_EQ(f.caret(), 7);
    f.buffer->soft_undo(nullptr);
    EXPECT_EQ(f.caret(), 5);
    EXPECT_EQ(f.text(), U"01ab23456789");
    EXPECT_EQ(f.buffer->top_redo_command(), (undo_caption{"move_to", 1}));
    // The newest undo group is now the move to 5, so this must look past it to the group that
    // changed the text.
    EXPECT_EQ(f.buffer->last_undo_edit_command(), (undo_caption{"insert {\"characters\": \"ab\"}", 1}));
}

TEST(undo_redo, a_caret_move_after_undo_is_parked_and_redo_still_works) {
    typing_fixture f(U"hello");
    f.move({5});
    f.type(U" world");
    f.buffer->undo(nullptr);
    EXPECT_EQ(f.text(), U"hello");
    ASSERT_EQ(f.buffer->redo_history().size(), 1u);
    // A caret move would normally be a new undo group. While there is something to redo, it is
    // parked instead, so the redo history survives.
    f.move({1});
    EXPECT_EQ(f.buffer->parked_history().size(), 1u);
    EXPECT_EQ(f.buffer->top_undo_command(), (undo_caption{"move_to", 1}));
    EXPECT_TRUE(f.buffer->can_undo());
    // The redo gives up the parked move: the caret ends at 11, after the five old and six typed
    // characters, not near 1.
    f.buffer->redo(nullptr);
    EXPECT_EQ(f.text(), U"hello world");
    EXPECT_EQ(f.caret(), 11);
    EXPECT_TRUE(f.buffer->parked_history().empty());
    // Typing after undo commits the parked groups and ends redo.
    f.buffer->undo(nullptr);
    f.move({0});
    // Unlike a move, this changes the text, so what could be redone no longer fits and is dropped.
    f.type(U">");
    EXPECT_TRUE(f.buffer->redo_history().empty());
    EXPECT_EQ(f.text(), U">hello");
}

TEST(undo_redo, undo_then_redo_keeps_the_dirty_state_and_refusals_do_nothing) {
    typing_fixture f(U"abc");
    EXPECT_FALSE(f.buffer->is_dirty());
    f.type(U"x");
    EXPECT_TRUE(f.buffer->is_dirty());
    f.buffer->undo(nullptr);
    EXPECT_FALSE(f.buffer->is_dirty());
    f.buffer->redo(nullptr);
    EXPECT_TRUE(f.buffer->is_dirty());
    // A read-only buffer must refuse hard and soft undo alike, so the "x" stays.
    f.buffer->read_only = true;
    f.buffer->undo(nullptr);
    f.buffer->soft_undo(nullptr);
    EXPECT_EQ(f.text(), U"xabc");
    f.buffer->read_only = false;
    recording_listener listener;
    listener.listen(*f.buffer);
    f.buffer->forget_save_point(nullptr);
    // The second call finds no save point left and must not report a change again.
    f.buffer->forget_save_point(nullptr);
    EXPECT_EQ(listener.events, strings{"modified"});
    // The text is back to "abc", but without a save point no state counts as saved, so the buffer
    // stays dirty.
    f.buffer->undo(nullptr);
    EXPECT_TRUE(f.buffer->is_dirty());
}

TEST(undo_history, clear_undo_inside_an_edit_only_warns) {
    typing_fixture f;
    f.type(U"abc");
    test_support::log_capture log;
    // The open group is what makes clear_undo refuse. It changes nothing itself and is dropped at
    // its end, so the one typed group remains.
    f.buffer->begin_edit("x");
    f.buffer->clear_undo();
    f.buffer->end_edit();
    EXPECT_TRUE(log.contains("Warning: Can't clear undo stack from text command"));
    EXPECT_EQ(f.buffer->undo_history().size(), 1u);
    f.buffer->clear_undo();
    EXPECT_TRUE(f.buffer->undo_history().empty());
    EXPECT_FALSE(f.buffer->is_dirty());
    EXPECT_FALSE(f.buffer->can_undo());
}

TEST(undo_history, glue_makes_one_sequence_group) {
    struct step {
        std::string command;
        int repeats;
    };
    struct row {
        const char* name;
        std::vector<step> steps;
        std::string glued; // empty: nothing glued
        int warnings;
    };
    // A repeated command is written out once for each repeat, even though its repeats were merged
    // into one group. An argument that is not valid JSON becomes null and gives one warning, while
    // the rest is still glued.
    const row rows[] = {
        {"two commands",
         {{"insert {\"characters\": \"x\"}", 1}, {"left_delete", 1}},
         "sequence {\"commands\": [[\"insert\", {\"characters\": \"x\"}], [\"left_delete\", null]]}",
         0},
        {"one command once", {{"swap_case", 1}}, "", 0},
        {"one command three times",
         {{"indent {\"spaces\": 2}", 3}},
         "sequence {\"commands\": [[\"indent\", {\"spaces\": 2}], [\"indent\", {\"spaces\": 2}], "
         "[\"indent\", {\"spaces\": 2}]]}",
         0},
        {"a bad argument",
         {{"fold {oops", 1}, {"unfold", 1}},
         "sequence {\"commands\": [[\"fold\", null], [\"unfold\", null]]}",
         1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        typing_fixture f(U"base");
        test_support::log_capture log;
        // Gluing takes the groups made after this mark, so it is set before the steps run.
        f.buffer->mark_undo_groups_for_gluing();
        for (const step& s : r.steps) {
            // Keeps a step from merging with the one before it, while the repeats within a step
            // still merge.
            f.buffer->stop_merging();
            for (int i = 0; i < s.repeats; ++i) {
                f.buffer->begin_edit(s.command);
                f.insert(0, U"+");
                f.buffer->end_edit(nullptr, true, false);
            }
        }
        const size_t before = f.buffer->undo_history().size();
        f.buffer->glue_marked_undo_groups();
        const std::string top = *f.buffer->undo_history().top()->command;
        if (r.glued.empty()) {
            EXPECT_EQ(f.buffer->undo_history().size(), before);
        } else {
            EXPECT_EQ(top, r.glued);
            // Skips the 9 characters of "sequence ", leaving the argument to be parsed.
            EXPECT_TRUE(parse_json(substring(top.data() + 9, top.size() - 9)));
            EXPECT_EQ(f.buffer->undo_history().size(), 1u);
            // One undo takes back everything glued.
            f.buffer->undo(nullptr);
            EXPECT_EQ(f.text(), U"base");
        }
        EXPECT_EQ(log.count_starting_with("Warning: Unable to glue correctly, cmd string: "), r.warnings);
        // The mark is gone either way.
        f.type(U"q");
        // Without a new mark, this call must leave the "q" as an ordinary group.
        f.buffer->glue_marked_undo_groups();
        EXPECT_EQ(*f.buffer->undo_history().top()->command, "insert {\"characters\": \"q\"}");
    }
}

TEST(undo_history, macro_commands_and_rollback) {
    typing_fixture f(U"text");
    // Records one move, one typing and one command given twice, which turns "text" into
    // "ddtextab".
    f.buffer->start_macro_recording();
    f.move({4});
    f.type(U"ab");
    f.buffer->stop_merging();
    f.buffer->begin_edit("duplicate");
    f.insert(0, U"d");
    f.buffer->end_edit(nullptr, true, false);
    f.buffer->begin_edit("duplicate");
    f.insert(0, U"d");
    f.buffer->end_edit(nullptr, true, false);
    // The two merged "duplicate" edits are listed separately, so a macro repeats both. Reading the
    // list also empties it, as the next check shows.
    EXPECT_EQ(f.buffer->macro_commands(),
              (strings{"move_to", "insert {\"characters\": \"ab\"}", "duplicate", "duplicate"}));
    EXPECT_TRUE(f.buffer->macro_commands().empty());

    // The position names a group and how many of its edits were done. The last group holds both
    // "duplicate" edits, so the count is 2.
    const edit_position at = f.buffer->current_edit_position();
    EXPECT_EQ(at.edit_count, 2);
    const std::u32string then = f.text();
    f.type(U"xyz");
    f.erase(0, 3);
    // Takes back the typing and the erasure after it, both made since the position was noted.
    f.buffer->rollback_to(at);
    EXPECT_EQ(f.text(), then);
    // A position whose group is gone changes nothing.
    f.buffer->rollback_to(edit_position{at.index, at.sequence + 100, 0});
    EXPECT_EQ(f.text(), then);
    // Rolling back inside the group at the position takes back its later edits only.
    f.buffer->rollback_to(edit_position{at.index, at.sequence, 1});
    EXPECT_EQ(f.text(), U"dtextab");
}

TEST(undo_history, provisional_edits_commit_by_merging_or_revert_without_touching_redo) {
    typing_fixture f;
    f.type(U"a");
    f.buffer->begin_provisional_edits();
    f.type(U"b");
    // The clock has not moved, so on commit the "b" joins the group of the "a" as if it had been
    // typed normally.
    f.buffer->commit_provisional_edits();
    EXPECT_EQ(f.commands(), strings{"insert {\"characters\": \"ab\"}"});

    typing_fixture g;
    // The space starts its own group, so "one", " " and "two" make the three undo groups expected
    // at the end.
    g.type(U"one ");
    g.buffer->stop_merging();
    g.type(U"two");
    g.buffer->begin_provisional_edits();
    g.type(U"ka");
    g.buffer->stop_merging();
    g.type(U"na");
    // Moves "na" to the redo history, leaving "ka" as the provisional edit still in the text.
    g.buffer->soft_undo(nullptr);
    ASSERT_EQ(g.buffer->redo_history().size(), 1u);
    // Takes "ka" out without making it redoable: the redo history still holds one group, the "na".
    g.buffer->revert_provisional_edits(nullptr);
    EXPECT_EQ(g.text(), U"one two");
    EXPECT_EQ(g.buffer->redo_history().size(), 1u);
    EXPECT_EQ(g.buffer->undo_history().size(), 3u);
}

} // namespace
