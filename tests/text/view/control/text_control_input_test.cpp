// Typing into the text control: undo group names, what is consumed, the space after a committed
// completion, and the decision to ask for the completion list after a typed character.
#include "platform/px_event.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/scripted_text_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::scripted_text_control;

// Types into a control that has no window: events go straight to its handler, and the view comes
// from the base class, which is built before the field and destroyed after it.
struct typing_fixture : view_fixture {
    SP<scripted_text_control> field;
    explicit typing_fixture(const std::u32string& content, int64_t caret) : view_fixture(content) {
        buffer->word_separators = U"./\\()\"'-:,;<>~!@#$%^&*|+=[]{}`?";
        field = make_sp<scripted_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        place(caret);
    }
    // Replaces the whole selection with one caret, so earlier regions do not survive a call.
    void place(int64_t caret) { view->selection()->regions().regions = {{caret, caret, -1.0}}; }
    // Returns whether the control consumed the character, which is not the same as having inserted
    // it: a read-only buffer consumes it and stays unchanged.
    bool type(char32_t c) {
        px_event_t e(px_event_char, nullptr);
        e.character.code_point = uint32_t(c);
        return field->handle_event(e);
    }
    // Names the newest undo step, so something must have been typed or edited before it is asked
    // for.
    std::string last_group() { return buffer->top_undo_command().command; }
};

TEST(text_control_typing, insert_and_overwrite_name_their_undo_groups) {
    typing_fixture f(U"xyz", 1);
    EXPECT_TRUE(f.type(U'a'));
    EXPECT_EQ(f.text(), U"xayz");
    EXPECT_EQ(f.last_group(), R"(insert {"characters": "a"})");
    // Closes the group of the first character, so that the overwriting one starts a group with its
    // own name.
    f.buffer->stop_merging();
    f.field->overwrite = true;
    EXPECT_TRUE(f.type(U'b'));
    EXPECT_EQ(f.text(), U"xabz") << "overwrite replaces the character after the caret";
    EXPECT_EQ(f.last_group(), R"(overwrite {"characters": "b"})");
    // Starts at 1, moves to 2 with the insertion and to 3 with the overwrite, which replaces the y
    // at 2.
    EXPECT_EQ(f.view->selection()->regions().regions[0].b, 3);
}

TEST(text_control_typing, what_is_consumed) {
    struct row {
        const char* what;
        char32_t c;
        bool read_only;
        bool command_mode;
        bool consumed;
        std::u32string text_after;
    };
    // Consumed and inserted are separate outcomes. Read-only swallows the letter without a change,
    // while command mode and the control character hand it back, so something else may still act
    // on it.
    const row rows[] = {
        {"a letter", U'q', false, false, true, U"qab"},
        {"a tab", U'\t', false, false, true, U"\tab"},
        {"backspace's code point", char32_t(8), false, false, false, U"ab"},
        {"read-only: consumed, nothing inserted", U'q', true, false, true, U"ab"},
        {"command mode", U'q', false, true, false, U"ab"},
    };
    for (const row& r : rows) {
        typing_fixture f(U"ab", 0);
        f.buffer->read_only = r.read_only;
        f.set("command_mode", value(r.command_mode));
        EXPECT_EQ(f.type(r.c), r.consumed) << r.what;
        EXPECT_EQ(f.text(), r.text_after) << r.what;
    }
    // With no region there is no place to insert at, so the character is handed back even though
    // the buffer can be edited.
    typing_fixture f(U"ab", 0);
    f.view->selection()->regions().regions.clear();
    EXPECT_FALSE(f.type(U'q')) << "no regions";
}

TEST(text_control_typing, typing_replaces_every_selection) {
    typing_fixture f(U"one two three", 0);
    f.view->selection()->regions().regions = {{0, 3, -1.0}, {8, 13, -1.0}};
    EXPECT_TRUE(f.type(U'x'));
    EXPECT_EQ(f.text(), U"x two x");
    const auto& regions = f.view->selection()->regions().regions;
    ASSERT_EQ(regions.size(), 2u);
    // The first replacement shortens the text by two, so the second region starts at 8 - 2 = 6 and
    // its caret ends up at 7.
    EXPECT_EQ(regions[0].b, 1);
    EXPECT_EQ(regions[1].b, 7);
}

TEST(text_control_typing, a_space_after_a_committed_completion_is_swallowed_once) {
    for (const char* format : {"text", "snippet"}) {
        typing_fixture f(U"", 0);
        // Imitates a committed completion: the undo group carries the command's name with its
        // arguments as JSON, and the flag below is set by hand. The completion ends in a space of
        // its own, and the format is the only thing that differs between the two rounds.
        f.buffer->begin_edit(std::string(R"(insert_completion {"completion":"word ","format":")") + format +
                             "\"}");
        f.insert(0, U"word ");
        f.buffer->end_edit();
        f.buffer->completion_committed = true;
        f.place(5);
        const bool swallowed = std::string(format) == "text";
        // For the text format the space is not inserted, the call returns false and the flag is
        // cleared, so a further space is typed normally. For a snippet the space goes in and the
        // flag stays set.
        EXPECT_EQ(f.type(U' '), !swallowed) << format;
        EXPECT_EQ(f.text(), swallowed ? U"word " : U"word  ") << format;
        EXPECT_EQ(f.buffer->completion_committed, !swallowed) << format;
    }
}

struct completion_row {
    const char* what;
    std::u32string text;
    int64_t caret;
    char32_t typed;
    // Settings applied before typing, as JSON members.
    std::vector<std::pair<const char*, value>> settings;
    // A negative value also leaves the flags below unchecked, because no request is made.
    int delay_ms; // -1: nothing scheduled
    int flags;
};

// Builds a list with a single trigger. The rhs_empty key is left out when it is not wanted, not
// written as false.
value triggers(const char* characters, bool rhs_empty) {
    value::object entry;
    entry["characters"] = value(characters);
    if (rhs_empty)
        entry["rhs_empty"] = value(true);
    value::array list;
    list.push_back(value(std::move(entry)));
    return value(std::move(list));
}

TEST(text_control_typing, the_completion_request_decision) {
    // By default a letter waits 50 and a full stop 250. Typing o into "wrd" at 1 has a letter to
    // its right, so nothing is scheduled; a trigger for o lifts that, unless it asks for an empty
    // right side. A trigger for the full stop also lifts the need for a word before it and uses
    // the ordinary delay of 50. The configured delay is held between 10 and 1000. A missed
    // selector or a switched-off setting prevents the request altogether.
    const completion_row rows[] = {
        {"'.' after a word", U"word", 4, U'.', {}, 250, 40},
        {"a letter at the end", U"wor", 3, U'd', {}, 50, 8},
        {"'.' after a space", U"word ", 5, U'.', {}, -1, 0},
        {"a letter before a letter", U"wrd", 1, U'o', {}, -1, 0},
        {"the right-hand rule yields to a trigger",
         U"wrd",
         1,
         U'o',
         {{"auto_complete_triggers", triggers("o", false)}},
         50,
         0},
        {"a trigger that wants the right side empty",
         U"wrd",
         1,
         U'o',
         {{"auto_complete_triggers", triggers("o", true)}},
         -1,
         0},
        {"'.' after a space with a trigger",
         U"word ",
         5,
         U'.',
         {{"auto_complete_triggers", triggers(".", false)}},
         50,
         0},
        {"delay 0 becomes 10", U"wor", 3, U'd', {{"auto_complete_delay", value(0.0)}}, 10, 8},
        {"delay 5000 becomes 1000", U"wor", 3, U'd', {{"auto_complete_delay", value(5000.0)}}, 1000, 8},
        {"snippets when typing",
         U"wor",
         3,
         U'd',
         {{"auto_complete_include_snippets_when_typing", value(true)}},
         50,
         72},
        {"a selector the scope misses",
         U"wor",
         3,
         U'd',
         {{"auto_complete_selector", value("comment")}},
         -1,
         0},
        {"auto_complete off", U"wor", 3, U'd', {{"auto_complete", value(false)}}, -1, 0},
        {"a digit", U"wor", 3, U'1', {}, -1, 0},
    };
    for (const completion_row& r : rows) {
        typing_fixture f(r.text, r.caret);
        // Set before the row's own settings, so that a row can override it, as the one with
        // "comment" does.
        f.set("auto_complete_selector", value("source"));
        for (const auto& [key, v] : r.settings)
            f.set(key, v);
        // The character is consumed in every row; only the request for the list depends on the
        // decision.
        ASSERT_TRUE(f.type(r.typed)) << r.what;
        if (r.delay_ms < 0) {
            EXPECT_TRUE(f.field->timeouts.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(f.field->timeouts.size(), 1u) << r.what;
        EXPECT_EQ(f.field->timeouts[0].delay_ms, r.delay_ms) << r.what;
        // Fires the recorded timeouts by hand, so no time passes and the delay is checked only as
        // a number.
        f.field->run_timeouts();
        ASSERT_EQ(f.field->completion_requests.size(), 1u) << r.what;
        EXPECT_EQ(f.field->completion_requests[0], (std::pair<int, int>{1, r.flags})) << r.what;
    }
}

TEST(text_control_typing, a_stale_completion_request_does_nothing) {
    typing_fixture f(U"wo", 2);
    f.set("auto_complete_selector", value("source"));
    ASSERT_TRUE(f.type(U'r'));
    ASSERT_TRUE(f.type(U'd'));
    // Both characters schedule a timeout and the earlier one is not withdrawn; it has to notice
    // when it fires that a newer request has replaced it.
    ASSERT_EQ(f.field->timeouts.size(), 2u);
    f.field->run_timeouts();
    EXPECT_EQ(f.field->completion_requests.size(), 1u) << "only the last request shows the list";

    f.field->completion_requests.clear();
    ASSERT_TRUE(f.type(U's'));
    // The focus goes away between scheduling and firing, so it is checked when the timeout runs
    // and not only when the character is typed.
    f.field->focus = false;
    f.field->run_timeouts();
    EXPECT_TRUE(f.field->completion_requests.empty()) << "focus moved away";

    f.field->focus = true;
    // Here the check comes at typing time: with a list already there, no timeout is scheduled at
    // all. The empty list also relies on the timeouts run earlier having been removed.
    f.field->completion_state = 2;
    ASSERT_TRUE(f.type(U'x'));
    EXPECT_TRUE(f.field->timeouts.empty()) << "a list already exists";
}

} // namespace

namespace {

// Touch reaches the text control's recogniser, which drags sideways (selecting, as the left button
// does) and scrolls on other swipes.
TEST(text_control_touch, touch_is_taken_and_sideways_swipes_drag) {
    // A single new contact, with no movement yet, is enough for the event to be consumed and for
    // the recogniser to exist.
    typing_fixture f(U"some text", 0);
    px_event_t touch(px_event_touch, nullptr);
    touch.touch.count = 1;
    touch.touch.contacts[0] = {{5, 5}, {5, 5}, 1, px_contact_new | px_contact_primary};
    EXPECT_TRUE(f.field->handle_event(touch));
    // An assertion, because the lines below go through the pointer.
    ASSERT_NE(f.field->gestures(), nullptr);
    EXPECT_TRUE(f.field->gestures()->horizontal_drag);
    EXPECT_FALSE(f.field->gestures()->vertical_drag);
    EXPECT_EQ(f.text(), U"some text");
}

} // namespace
