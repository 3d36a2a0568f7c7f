// Listener lists: removal while a walk runs, view-bound walks, and the order and count of the
// buffer's notifications when an undo group closes.
#include "text/buffer/buffer/edit_scope.h"
#include "text/buffer/callbacks/callback_list.h"
#include "text/buffer/support/buffer_fixture.h"

#include <gtest/gtest.h>

namespace {

// The pointer serves only as an identity to compare. No view lives at that address, so it must not
// be dereferenced, and the int behind it has to outlive its use so that two fakes stay distinct.
TextBufferView* fake_view(int& place) {
    return reinterpret_cast<TextBufferView*>(&place);
}

TEST(callback_list, walk_survives_removal_of_itself_later_and_earlier_entries) {
    callback_list<void()> list;
    std::string calls;
    int a = 0, b = 0, c = 0, d = 0;
    list.add(&a, [&] { calls += "a"; });
    list.add(&b, [&] {
        calls += "b";
        // The function goes on using its captures after this call, so the list may not destroy a
        // removed function before it has returned.
        list.remove_owner(&b); // itself, while its function runs
        list.remove_owner(&a); // an entry already called
        list.remove_owner(&c); // an entry not reached yet
    });
    list.add(&c, [&] { calls += "c"; });
    list.add(&d, [&] {
        calls += "d";
        list.add(&a, [&] { calls += "late"; }); // appended during the walk: not called
    });
    notify_callbacks(list);
    EXPECT_EQ(calls, "abd");
    // What is left is d and the entry d appended under the owner a, whose first entry was removed.
    EXPECT_EQ(list.size(), 2u);
    calls.clear();
    notify_callbacks(list);
    // The second walk reaches d and then the entry added in the first walk. d appends one more
    // "late" on the way, which again has to wait for the next walk.
    EXPECT_EQ(calls, "dlate");
}

TEST(callback_list, view_walk_calls_the_view_entries_or_all_for_null) {
    callback_list<void()> list;
    int v1 = 0, v2 = 0;
    std::string calls;
    // All three entries share one owner, so only the view argument can tell them apart.
    list.add(
        &calls, [&] { calls += "1"; }, fake_view(v1));
    list.add(
        &calls, [&] { calls += "2"; }, fake_view(v2));
    list.add(
        &calls, [&] { calls += "3"; }, fake_view(v1));
    notify_view_callbacks(list, fake_view(v1));
    EXPECT_EQ(calls, "13");
    calls.clear();
    notify_view_callbacks(list, nullptr);
    EXPECT_EQ(calls, "123");
}

TEST(buffer_notifications, an_edit_fires_modified_history_selection_in_that_order) {
    buffer_fixture f;
    recording_listener listener;
    listener.listen(*f.buffer);
    f.insert(0, U"abc");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"modified", "history", "selection"}));
}

// Both inner edits land in the outer group, because only the close that brings the depth back to 0
// ends a group and notifies. The text goes from "hello world" to "ello world" to "Jllo world".
TEST(buffer_notifications, nested_groups_notify_once_and_record_every_edit) {
    buffer_fixture f(U"hello");
    recording_listener listener;
    listener.listen(*f.buffer);
    {
        edit_scope outer("outer", f.buffer, false, false);
        f.insert(5, U" world");
        {
            edit_scope inner("inner", f.buffer, false, false);
            f.erase(0, 1);
            f.replace(0, 1, U"J");
        }
        // The inner scope has closed by now, but the depth is still 1, so nothing may have been
        // reported yet.
        EXPECT_TRUE(listener.events.empty());
        EXPECT_EQ(f.buffer->edit_depth(), 1);
    }
    EXPECT_EQ(listener.events, (std::vector<std::string>{"modified", "history", "selection"}));
    const undo_group& group = *f.buffer->undo_history().top();
    EXPECT_EQ(*group.command, "outer");
    EXPECT_EQ(group.edits.size(), 3u);
    EXPECT_EQ(f.text(), U"Jllo world");
}

TEST(buffer_notifications, selection_only_groups_notify_the_closing_view) {
    buffer_fixture f(U"hello");
    SP<TextBufferSelection> selection = f.buffer->add_selection();
    int v1 = 0, v2 = 0;
    std::vector<std::string> events;
    f.buffer->add_history_callback(&events, [&] { events.push_back("history"); });
    f.buffer->add_selection_callback(&events, fake_view(v1), [&] { events.push_back("view 1"); });
    f.buffer->add_selection_callback(&events, fake_view(v2), [&] { events.push_back("view 2"); });

    f.buffer->begin_edit("move");
    // Only the selection changes between begin and end. That is enough to keep the group in the
    // history, although it has no edits.
    selection->regions() = region_set_from_region(text_region{2, 2, -1.0});
    f.buffer->end_edit(fake_view(v2), false, false);
    EXPECT_EQ(events, (std::vector<std::string>{"history", "view 2"}));
    // The history of a fresh fixture already holds one group, so the move makes it two.
    EXPECT_EQ(f.buffer->undo_history().size(), 2u);
    EXPECT_FALSE(f.buffer->undo_history().top()->has_edits());

    // An edit's selection notification goes to every view.
    events.clear();
    f.buffer->begin_edit("type");
    // The fixture's insert runs inside the open group, so the notifications wait for end_edit,
    // whose view argument no longer narrows them once the text has changed.
    f.insert(0, U"x");
    f.buffer->end_edit(fake_view(v2), false, false);
    EXPECT_EQ(events, (std::vector<std::string>{"history", "view 1", "view 2"}));
}

TEST(buffer_notifications, a_group_that_changed_nothing) {
    struct row {
        bool keep_unchanged;
        size_t groups_after;
        std::vector<std::string> events;
    };
    // Neither text nor selection changes between begin and end. Without keep_unchanged the group
    // is dropped again: the count stays at 1, history listeners are told and merging is off. With
    // it the group stays as the second one, nothing fires and merging remains possible.
    for (const row& r : {row{false, 1, {"history"}}, row{true, 2, {}}}) {
        SCOPED_TRACE(r.keep_unchanged);
        buffer_fixture f(U"text");
        SP<TextBufferSelection> selection = f.buffer->add_selection();
        recording_listener listener;
        listener.listen(*f.buffer);
        f.buffer->begin_edit("nothing");
        f.buffer->end_edit(nullptr, true, r.keep_unchanged);
        EXPECT_EQ(listener.events, r.events);
        EXPECT_EQ(f.buffer->undo_history().size(), r.groups_after);
        EXPECT_EQ(f.buffer->may_merge(), r.keep_unchanged);
    }
}

TEST(buffer_notifications, removing_callbacks_during_a_notification) {
    buffer_fixture f;
    std::vector<std::string> events;
    int first = 0, second = 0;
    f.buffer->addModifiedCallback(&first, [&] {
        events.push_back("first modified");
        // Removal goes by owner and covers the different kinds of callback at once. The second
        // owner's modified callback, next in the running walk, is skipped, and so are both removed
        // owners' history callbacks, which would have fired later for the same edit.
        f.buffer->remove_callbacks(&second);
        f.buffer->remove_callbacks(&first);
    });
    f.buffer->addModifiedCallback(&second, [&] { events.push_back("second modified"); });
    f.buffer->add_history_callback(&first, [&] { events.push_back("first history"); });
    f.buffer->add_history_callback(&second, [&] { events.push_back("second history"); });
    int third = 0;
    f.buffer->add_history_callback(&third, [&] { events.push_back("third history"); });
    f.insert(0, U"x");
    EXPECT_EQ(events, (std::vector<std::string>{"first modified", "third history"}));
    events.clear();
    f.insert(0, U"y");
    EXPECT_EQ(events, (std::vector<std::string>{"third history"}));
}

TEST(buffer_notifications, refused_edits_fire_nothing_and_record_nothing) {
    buffer_fixture f(U"abc");
    recording_listener listener;
    listener.listen(*f.buffer);
    const int32_t changes = f.buffer->change_count;
    // Valid insert positions in "abc" run from 0 to 3, so -1 and 4 are just outside. The empty
    // range {2, 2} and the ranges past the end are refused in the same way, with 0 as the result
    // where there is one.
    EXPECT_EQ(f.insert(-1, U"x"), 0);
    EXPECT_EQ(f.insert(4, U"x"), 0);
    f.erase(2, 2);
    f.erase(7, 9);
    EXPECT_EQ(f.replace(5, 9, U""), 0);
    // The calls below have valid positions, so only the flag can be what stops them.
    f.buffer->read_only = true;
    EXPECT_EQ(f.insert(0, U"x"), 0);
    f.erase(0, 3);
    EXPECT_EQ(f.replace(0, 1, U"z"), 0);
    f.buffer->read_only = false;
    f.buffer->reloading = true;
    EXPECT_EQ(f.insert(0, U"x"), 0);
    f.buffer->reloading = false;
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(f.buffer->change_count, changes);
    EXPECT_EQ(f.buffer->undo_history().size(), 1u);
    // A refusal must also leave no group open, or later edits would join it and never notify.
    EXPECT_EQ(f.buffer->edit_depth(), 0);
    EXPECT_EQ(f.text(), U"abc");
}

} // namespace
