// The command frame and table: group names from command strings, nested runs joining the outer
// group, the ordered table and what a control registers; undo, redo, their soft forms and repeat
// with their captions.
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/notify/notification_manager.h"
#include "text/view/support/editing_script.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using test_support::editing_fixture;

// A group's name is the command string itself: the command name, then a blank and the arguments as
// JSON text. select_all run without arguments therefore records the bare name, while the move
// keeps its whole argument object.
TEST(text_command_frame, groups_are_named_by_the_command_string) {
    editing_fixture f;
    f.load("abc|");
    f.run("select_all");
    EXPECT_EQ(f.last_group(), "select_all") << "null arguments: the name alone";
    f.run(R"(move {"by": "characters", "forward": false})");
    EXPECT_EQ(f.last_group(), R"(move {"by": "characters", "forward": false})");
    EXPECT_EQ(text_command_string("insert", value(value::object{{"characters", value("a")}})),
              R"(insert {"characters": "a"})");
    // An empty object is not the same as null arguments: it is still written out, which gives
    // "insert {}" and not "insert".
    EXPECT_EQ(text_command_string("insert", value::make_object()), "insert {}");
}

// An edit opened by hand stays open while three commands run. Their own begin and end then nest
// inside it, so the text goes from "ab" to "abx" and back to "a" with a single undo entry named
// "outer".
TEST(text_command_frame, a_command_run_inside_another_joins_its_group) {
    editing_fixture f;
    f.load("ab|");
    f.buffer->begin_edit("outer");
    f.run(R"(insert {"characters": "x"})");
    f.run("left_delete");
    f.run("left_delete");
    // The outer edit has to end before the history is read, because the entry under test is the
    // one that the outermost end leaves behind.
    f.buffer->end_edit(f.view.get(), true, false);
    EXPECT_EQ(f.marked(), "a|");
    EXPECT_EQ(f.buffer->undo_history().size(), 1u);
    EXPECT_EQ(f.last_group(), "outer");
}

// The brackets load the whole text as selected, so select_all leaves both text and selection as
// they were. With "abc|" the same command does change the selection and records a group.
TEST(text_command_frame, a_group_that_changed_nothing_is_dropped) {
    editing_fixture f;
    f.load("[abc]");
    f.run("select_all");
    EXPECT_TRUE(f.buffer->undo_history().empty()) << "everything was already selected";
}

// Pins the table by position and by size. A new, moved or removed entry shifts the counts and the
// two indexed kinds below, so these numbers have to change together with the table.
TEST(text_command_table, holds_every_name_in_order_and_registers_only_built_bodies) {
    const auto table = text_command_table();
    ASSERT_EQ(table.size(), 101u);
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [](const text_command_entry& e) { return e.hidden_in_widget; }),
              18);
    EXPECT_STREQ(table.front().name, "insert");
    EXPECT_STREQ(table.back().name, "unfold_all");
    EXPECT_EQ(table[78].kind, text_command_kind::xbound) << table[78].name;
    EXPECT_EQ(table[12].kind, text_command_kind::plain) << table[12].name;

    editing_fixture f;
    // What the control really creates is compared with the entries that have a make function.
    // Comparing whole vectors checks order and completeness at once.
    std::vector<std::unique_ptr<command>> list;
    f.control->create_commands(list);
    std::vector<std::string> registered;
    for (const auto& c : list)
        registered.emplace_back(c->name());
    std::vector<std::string> built;
    for (const text_command_entry& e : table)
        if (e.make)
            built.emplace_back(e.name);
    EXPECT_EQ(registered, built) << "table order, nothing without a body";
    // The same number as the table size above: each entry has a body, so the filter in the loop
    // drops none at present.
    EXPECT_EQ(built.size(), 101u);
    EXPECT_EQ(built.back(), "unfold_all");
}

// The caption is the menu verb plus a readable form of the recorded command, and the verb alone
// when there is nothing to act on. The recorded "insert" shows as "Insert Characters",
// "left_delete" as "Left Delete".
TEST(undo_commands, captions_name_the_recorded_command) {
    editing_fixture f;
    f.load("|");
    EXPECT_EQ(f.caption("undo"), "Undo");
    EXPECT_FALSE(f.enabled("undo"));
    f.run(R"(insert {"characters": "h"})");
    f.run(R"(insert {"characters": "i"})");
    EXPECT_EQ(f.last_group(), R"(insert {"characters": "hi"})") << "typing merges";
    EXPECT_EQ(f.caption("undo"), "Undo Insert Characters");
    EXPECT_EQ(f.caption("repeat"), "Repeat Insert Characters");
    EXPECT_EQ(f.caption("redo_or_repeat"), "Repeat Insert Characters");
    f.run("left_delete");
    EXPECT_EQ(f.caption("undo"), "Undo Left Delete");
    // Nothing has been undone here, so the caption carries no command name.
    EXPECT_EQ(f.caption("soft_redo"), "Soft Redo");
}

// The history holds one insert and two caret moves: "abc|", "ab|c", "|abc". soft_undo takes back
// the last move alone, whereas undo passes the remaining move and removes the insert as well.
TEST(undo_commands, redo_survives_caret_moves_and_soft_undo_steps_one_move) {
    editing_fixture f;
    f.load("|");
    f.run(R"(insert {"characters": "abc"})");
    f.run(R"(move {"by": "characters", "forward": false})");
    f.run(R"(move_to {"to": "bof"})");
    EXPECT_EQ(f.marked(), "|abc");
    EXPECT_TRUE(f.run("soft_undo"));
    EXPECT_EQ(f.marked(), "ab|c") << "one move undone";
    EXPECT_TRUE(f.run("undo"));
    EXPECT_EQ(f.marked(), "|") << "undo steps back over moves to the edit";
    EXPECT_EQ(f.caption("redo_or_repeat"), "Redo Insert Characters");
    f.run(R"(move {"by": "characters", "forward": true})");
    EXPECT_TRUE(f.enabled("redo")) << "a caret move keeps the redo history";
    // With something left to redo the combined command redoes, and "abc" comes back once. Had it
    // repeated instead, the disabled state checked next would not follow.
    EXPECT_TRUE(f.run("redo_or_repeat"));
    EXPECT_EQ(f.buffer->all_characters(), U"abc");
    EXPECT_FALSE(f.enabled("redo_or_repeat")) << "after a full redo it neither redoes nor repeats";
    EXPECT_EQ(f.caption("redo_or_repeat"), "Redo");
    f.run(R"(insert {"characters": "d"})");
    EXPECT_TRUE(f.enabled("redo_or_repeat")) << "the next edit clears the flag";
}

TEST(undo_commands, repeat_runs_the_recorded_command_again_at_every_caret) {
    editing_fixture f;
    f.load("|\n|");
    // Five separate inserts merge into one group holding "hello", so a single repeat adds the
    // whole word at both carets and not just the last letter.
    for (const char* c : {"h", "e", "l", "l", "o"})
        f.run(std::string(R"(insert {"characters": ")") + c + "\"}");
    EXPECT_TRUE(f.run("repeat"));
    EXPECT_EQ(f.marked(), "hellohello|\nhellohello|");

    f.load("abcdefg|");
    f.run("left_delete");
    f.run("left_delete");
    f.run("left_delete");
    // Merged deletes are stored as one entry with a count, not as a longer argument. Seven letters
    // less three leave "abcd", and repeating the count of three leaves "a".
    ASSERT_EQ(f.buffer->undo_history().top()->repeat_count, 3);
    EXPECT_TRUE(f.run("redo_or_repeat"));
    EXPECT_EQ(f.marked(), "a|") << "three merged deletes repeat as three";
}

TEST(undo_commands, repeat_of_an_unknown_command_logs_and_changes_nothing) {
    editing_fixture f;
    f.load("ab|");
    // The group name is what repeat later parses and looks up. Opening the edit by hand is the way
    // to record a name that no command answers to.
    f.buffer->begin_edit("frobnicate {}");
    f.buffer->insertCharacters(0, u32_range(std::u32string(U"x")), true, true);
    f.buffer->end_edit(f.view.get(), true, false);
    // Capturing starts after the edit, so the message found below comes from repeat.
    test_support::log_capture log;
    EXPECT_TRUE(f.run("repeat"));
    EXPECT_EQ(f.marked(), "xab|");
    EXPECT_TRUE(log.contains("Unknown command frobnicate"));
}

} // namespace

namespace {

TEST(undo_commands, undo_and_redo_post_their_status) {
    work_queue queue;
    NotificationManager status(true, queue, nullptr);
    set_process_notification_target(&status);
    editing_fixture f;
    f.load("|");
    f.run(R"(insert {"characters": "a"})");
    f.run("undo");
    // The status text has the verb, a colon and the same readable command name that the menu
    // captions use.
    EXPECT_EQ(status.last_status(), "Undo: Insert Characters");
    f.run("redo");
    EXPECT_EQ(status.last_status(), "Redo: Insert Characters");
    // The last status is "Redo: ..." at this point. Seeing "Undo: ..." afterwards proves that the
    // refused undo posted a new message, while the "a" stays in the buffer.
    f.buffer->read_only = true;
    f.run("undo");
    EXPECT_EQ(f.buffer->all_characters(), U"a") << "a read-only buffer refuses but the status is posted";
    EXPECT_EQ(status.last_status(), "Undo: Insert Characters");
}

} // namespace

namespace {

TEST(text_command_frame, bound_commands_run_in_the_frame_and_xbound_ones_outside_it) {
    editing_fixture f;
    f.load("|");
    // The body edits the buffer directly and opens no group, so the recorded name shows whether a
    // frame was put around it.
    auto type_x = [](const SP<TextBufferView>& view) {
        view->buffer().insertCharacters(0, u32_range(std::u32string(U"x")), true, true);
    };
    bound_text_command bound(f.control.get(), "type_x", type_x);
    bound.run(value::make_object());
    EXPECT_EQ(f.last_group(), "type_x {}");
    xbound_command unframed(f.control.get(), "glue_x", type_x);
    unframed.run(value());
    EXPECT_EQ(f.last_group(), "insertCharacters") << "no group of its own: the edit made its own";
    // Both kinds of command did run the body; the difference lies in the grouping alone.
    EXPECT_EQ(f.buffer->all_characters(), U"xx");
}

} // namespace
