// Every browse page message kind with a payload that owns heap memory: copied, moved and destroyed
// (the test tree runs under the address and undefined-behaviour sanitizers).
#include "corvane/browse/page/browse_page_message.h"
#include "corvane/browse/page/browse_page_message_builders.h"
#include "corvane/browse/support/message_samples.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's running total of live heap bytes (its allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace message_samples;

// The tests take a sample message of every kind and check the kind table, the copying and moving
// of payloads, the well-formed check and the builders. A message pairs a kind with a variant
// payload, and the kind decides which alternative the variant must hold. A copy goes through
// copy_browse_page_message and must own its data; a move hands the data over. Kinds serve as
// positions in the table, so the sample rows must stand in the order of the enum.
TEST(browse_page_message_test, the_kind_table_has_every_kind_in_order_with_its_name) {
    const std::vector<kind_case> rows = every_kind();
    ASSERT_EQ(static_cast<int32_t>(rows.size()), browse_page_message_kind_count);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(rows[i].kind), i) << rows[i].name;
        EXPECT_EQ(browse_page_message_kind_name(rows[i].kind), rows[i].name) << i;
    }
    // One past the last kind and -1 are the nearest values outside the table. Both must give an
    // empty name, and -1 a payload index of -1, instead of a read beyond the table's ends.
    EXPECT_EQ(browse_page_message_kind_name(static_cast<k>(browse_page_message_kind_count)), "");
    EXPECT_EQ(browse_page_message_kind_name(static_cast<k>(-1)), "");
    EXPECT_EQ(browse_page_payload_index(static_cast<k>(-1)), -1);
}

TEST(browse_page_message_test, every_kind_copies_moves_and_destroys_with_its_own_payload) {
    // The reference is not const so that the payload can be moved out of the row; its kind and
    // name are still read afterwards.
    for (kind_case& row : every_kind()) {
        SCOPED_TRACE(row.name);
        browse_page_message original(row.kind, std::move(row.payload));
        ASSERT_TRUE(browse_page_message_is_well_formed(original));

        browse_page_message copy = copy_browse_page_message(original);
        EXPECT_EQ(copy.kind, original.kind);
        EXPECT_EQ(copy.payload.index(), original.payload.index());

        // The copy must own what it holds: read it deeply after the original is gone.
        { browse_page_message gone = std::move(original); }
        browse_page_message second = copy_browse_page_message(copy);
        browse_page_message moved = std::move(copy);
        // Assigns onto a message that already holds a payload, so the old payload must be released
        // exactly once while the new one is taken over.
        moved = std::move(second);
        EXPECT_TRUE(browse_page_message_is_well_formed(moved));

        std::vector<browse_page_message> queue;
        queue.push_back(std::move(moved));
        // The copy is complete before push_back runs, so it does not matter that growing the
        // vector may move the front element it was made from.
        queue.push_back(copy_browse_page_message(queue.front()));
        // Erasing the front move-assigns the second message onto the first and destroys the
        // emptied last one, as happens when a queue is drained.
        queue.erase(queue.begin());
        EXPECT_EQ(queue.front().kind, row.kind);
    }
}

// Each block copies a message, changes the original in place and reads the copy. Between them they
// reach a nested command, JSON values, a map and plain strings, which a shallow copy would share
// with the original.
TEST(browse_page_message_test, a_copy_survives_changes_to_the_original) {
    browse_page_message confirm = make_confirm_git_command_message(
        long_text("sure?"), long_text("title"), long_text("caption"), stage_command("one"));
    browse_page_message copy = copy_browse_page_message(confirm);
    auto& original = std::get<confirm_git_command_payload>(confirm.payload);
    // Replaces the path list inside the original's command. The copy must keep the two paths that
    // stage_command("one") made, one long text for "one" and one for "one2".
    original.command.payload = path_list_payload{{"other"}};
    original.title.assign(200, 'x');

    const auto& copied = std::get<confirm_git_command_payload>(copy.payload);
    EXPECT_EQ(copied.title, long_text("title"));
    EXPECT_EQ(copied.command.get<path_list_payload>().paths,
              (std::vector<std::string>{long_text("one"), long_text("one2")}));

    browse_page_message saved(k::restore_state, json_object("saved"));
    browse_page_message saved_copy = copy_browse_page_message(saved);
    // Empties the original's object; had the copy shared its members, it would now count 0 instead
    // of 2.
    std::get<value>(saved.payload).members().clear();
    EXPECT_EQ(std::get<value>(saved_copy.payload).members().size(), 2u);

    browse_page_message palette(
        k::show_command_palette,
        command_palette_payload{"cmd", json_object("argument"), {{"a", long_text("b")}}});
    browse_page_message palette_copy = copy_browse_page_message(palette);
    std::get<command_palette_payload>(palette.payload).context.clear();
    std::get<command_palette_payload>(palette.payload).arguments = value();
    const auto& kept = std::get<command_palette_payload>(palette_copy.payload);
    EXPECT_EQ(kept.context.at("a"), long_text("b"));
    EXPECT_TRUE(kept.arguments.is_object());

    browse_page_message open(k::open_merge_tool, unmerged("conflict"));
    browse_page_message open_copy = copy_browse_page_message(open);
    std::get<ostrel::unmerged_file>(open.payload).path.clear();
    EXPECT_EQ(std::get<ostrel::unmerged_file>(open_copy.payload).path, long_text("conflict"));
    EXPECT_EQ(std::get<ostrel::unmerged_file>(open_copy.payload).base.id, id_of(3));
}

TEST(browse_page_message_test, payload_free_kinds_hold_nothing_and_allocate_nothing) {
    int payload_free = 0;
    for (const kind_case& row : every_kind()) {
        if (!std::holds_alternative<std::monostate>(row.payload))
            continue;
        SCOPED_TRACE(row.name);
        ++payload_free;
        browse_page_message message(row.kind);
        ASSERT_TRUE(browse_page_message_is_well_formed(message));
#if defined(__SANITIZE_ADDRESS__)
        // Taken once the message and the trace exist, so their memory counts on both sides and the
        // comparison after the loop covers just the hundred rounds of copying and moving.
        const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
        for (int i = 0; i < 100; ++i) {
            browse_page_message copy = copy_browse_page_message(message);
            browse_page_message moved = std::move(copy);
            // Brings the message back for the next round, so later copies are made from one that
            // has itself been copied and moved.
            message = std::move(moved);
        }
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__sanitizer_get_current_allocated_bytes(), before);
#endif
        EXPECT_TRUE(std::holds_alternative<std::monostate>(message.payload));
    }
    // Guards the skip at the top of the loop: without a fixed count, the test would pass even if
    // no row were payload-free. Adding or removing such a kind means changing this number.
    EXPECT_EQ(payload_free, 36);
}

// A mismatch can go several ways: a bool on show_error, text on rescan, nothing on
// set_ignore_whitespace, which needs a payload, and a number cast to a kind that is not accepted
// even with an empty payload.
TEST(browse_page_message_test, a_payload_of_another_kind_is_not_well_formed) {
    EXPECT_FALSE(browse_page_message_is_well_formed({k::show_error, true}));
    EXPECT_FALSE(browse_page_message_is_well_formed({k::rescan, std::string("text")}));
    EXPECT_FALSE(browse_page_message_is_well_formed({k::set_ignore_whitespace}));
    EXPECT_FALSE(browse_page_message_is_well_formed({static_cast<k>(103)}));
    // Kinds that share a shape tell the payload's meaning by their kind alone.
    EXPECT_TRUE(browse_page_message_is_well_formed({k::expand_directory, std::string("key")}));
    EXPECT_TRUE(browse_page_message_is_well_formed({k::open_submodule, std::string("sub")}));
}

// The builders pick the kind themselves and the caller supplies the parts. Message, title and
// caption get different letters, so two swapped arguments of the same type would show.
TEST(browse_page_message_test, command_message_builders) {
    const browse_page_message run = make_git_command_message(stage_command("run"));
    EXPECT_EQ(run.kind, k::run_git_command);
    EXPECT_TRUE(browse_page_message_is_well_formed(run));
    EXPECT_EQ(std::get<git_command>(run.payload).get<path_list_payload>().paths.front(), long_text("run"));

    const browse_page_message confirm = make_confirm_git_command_message("m", "t", "c", stage_command("c"));
    EXPECT_EQ(confirm.kind, k::confirm_git_command);
    EXPECT_TRUE(browse_page_message_is_well_formed(confirm));
    const auto& payload = std::get<confirm_git_command_payload>(confirm.payload);
    EXPECT_EQ(payload.message, "m");
    EXPECT_EQ(payload.title, "t");
    EXPECT_EQ(payload.button_caption, "c");
    EXPECT_EQ(payload.command.kind, git_command_kind::stage_files);
}

} // namespace
