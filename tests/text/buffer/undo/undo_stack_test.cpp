// The undo stack's count of groups holding edits, its last change id, and the groups the buffer
// pushes onto it.
#include "text/buffer/buffer/edit_scope.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/undo/undo_stack.h"

#include <gtest/gtest.h>

namespace {

// Checks the undo stack's bookkeeping from two sides. Groups made by hand with this helper are
// pushed, popped, erased, moved and cleared to see that the count of groups holding edits stays
// right; then edits made through a fixture's buffer show how that buffer fills the stack itself.
// The helper's one edit is a dummy: the count depends on whether a group has edits, not on what
// they say.
std::unique_ptr<undo_group> group(int32_t change_id, bool with_edit) {
    auto g = std::make_unique<undo_group>();
    g->change_id = change_id;
    if (with_edit)
        g->edits.push_back(undo_edit{0, 1, packed_text()});
    return g;
}

TEST(undo_stack, counts_only_groups_holding_edits) {
    undo_stack stack;
    stack.push(group(1, true));
    stack.push(group(2, false));
    EXPECT_EQ(stack.groups_with_edits(), 1u);
    stack.push(group(3, true));
    stack.push(group(4, false));
    EXPECT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack.groups_with_edits(), 2u);
    // The newest group holding edits, past the ones without.
    EXPECT_EQ(stack.last_change_id(), 3);

    // Group 4 holds no edits, so taking it off the top leaves the count at 2.
    EXPECT_EQ(stack.pop()->change_id, 4);
    EXPECT_EQ(stack.groups_with_edits(), 2u);
    EXPECT_EQ(stack.erase_at(0)->change_id, 1);
    EXPECT_EQ(stack.groups_with_edits(), 1u);
    EXPECT_EQ(stack.erase_at(7), nullptr);

    undo_stack other;
    other.push(group(5, false));
    other.push(group(6, true));
    // The groups move over in order: 2, 3, 5, 6 are now in the stack, of which 3 and 6 hold edits.
    stack.append_all(other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(other.groups_with_edits(), 0u);
    EXPECT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack.groups_with_edits(), 2u);
    EXPECT_EQ(stack.last_change_id(), 6);

    stack.clear();
    EXPECT_EQ(stack.groups_with_edits(), 0u);
    EXPECT_EQ(stack.last_change_id(), 0);
    EXPECT_EQ(stack.pop(), nullptr);
}

TEST(undo_stack, the_buffer_numbers_its_groups_and_keeps_their_commands) {
    buffer_fixture f;
    f.insert(0, U"abc");
    {
        // The insert and the erase inside the scope share one group, so the four edits up to the
        // replace make three groups.
        edit_scope scope("insert {\"characters\": \"x\"}", f.buffer, true, false);
        f.insert(3, U"x");
        f.erase(0, 1);
    }
    EXPECT_TRUE(f.buffer->may_merge());
    f.replace(0, 1, U"Q");
    // A reference, so the later insert of "z" shows up in it as index 3.
    const undo_stack& history = f.buffer->undo_history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.groups_with_edits(), 3u);
    EXPECT_EQ(history.last_change_id(), 3);
    EXPECT_FALSE(f.buffer->may_merge());
    EXPECT_EQ(*history.at(1)->command, "insert {\"characters\": \"x\"}");
    EXPECT_EQ(history.at(1)->repeat_count, 1);
    // The command table keeps one copy of each text.
    f.insert(0, U"z");
    EXPECT_EQ(history.at(0)->command, history.at(3)->command);

    // Every edit record says what [begin, end) held before: undoing them last first gives the
    // text back.
    std::u32string text = f.text();
    // Newest first matters: a record's offsets fit the text as it stood right after that edit.
    for (size_t g = history.size(); g-- > 0;) {
        const auto& edits = history.at(g)->edits;
        for (size_t e = edits.size(); e-- > 0;)
            text.replace(size_t(edits[e].begin), size_t(edits[e].end - edits[e].begin),
                         edits[e].characters.unpack());
    }
    EXPECT_EQ(text, U"");
}

TEST(undo_stack, an_unbalanced_end_edit_is_ignored) {
    buffer_fixture f(U"abc");
    recording_listener listener;
    listener.listen(*f.buffer);
    f.buffer->end_edit();
    EXPECT_EQ(f.buffer->edit_depth(), 0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(f.buffer->undo_history().size(), 1u);
}

} // namespace
