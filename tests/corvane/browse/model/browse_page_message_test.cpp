// Every browse page message kind with a payload that owns heap memory: copied, moved and destroyed
// (the test tree runs under the address and undefined-behaviour sanitizers).
#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_message_builders.h"
#include "corvane/browse/support/message_names.h"
#include "corvane/browse/support/message_samples.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's running total of live heap bytes (its allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace message_samples;

// Asks about the record's type, not its value: a record with a string field is not empty even
// while the string is. The answer therefore depends on the kind alone.
bool holds_an_empty_record(const browse_page_message& message) {
    return std::visit([](const auto& record) { return std::is_empty_v<std::decay_t<decltype(record)>>; },
                      message.payload);
}

TEST(browse_page_message_test, the_samples_have_every_kind_in_order_with_its_name) {
    const std::vector<kind_case> rows = every_kind();
    // Stops here on a mismatch, since a sample that is missing or extra would shift each later row
    // against its kind.
    ASSERT_EQ(rows.size(), browse_page_kind_count);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A sample's place must equal its kind, so inserting a record in the middle of the variant
        // means inserting its sample at the same place.
        EXPECT_EQ(rows[i].kind, i) << rows[i].name;
        EXPECT_EQ(message_names::name_of(rows[i].message), rows[i].name) << i;
    }
}

// The kind is the record's place in the variant, found from its type.
static_assert(browse_page_kind<browse_messages::restore_state> == 0);
// Together with the check above this pins both ends of the variant: a record added before the
// first or after the last one fails to compile here.
static_assert(browse_page_kind<browse_messages::set_visible_file_rows> == browse_page_kind_count - 1);

TEST(browse_page_message_test, each_record_makes_a_message_of_its_own_kind) {
    for (const kind_case& row : every_kind()) {
        // Compares two routes to the same number: kind() on the message, and the kind worked out
        // at compile time from the type of the record that visit finds inside.
        std::visit(
            [&](const auto& record) {
                EXPECT_EQ(row.message.kind(), browse_page_kind<std::decay_t<decltype(record)>>) << row.name;
            },
            row.message.payload);
    }
}

// A payload alone names no kind, and a record takes only its own fields: a message that pairs a
// kind with another kind's payload cannot be written.
static_assert(!std::is_constructible_v<browse_page_message, std::string>);
// A bool converts silently to many types, so without this ban a stray flag could pick a record by
// itself.
static_assert(!std::is_constructible_v<browse_page_message, bool>);
static_assert(!std::is_constructible_v<browse_page_message, dialog_effect>);
// Fields are guarded as well as kinds: an error message cannot be built from a flag, nor a rescan
// from a text.
static_assert(!std::is_constructible_v<browse_messages::show_error, bool>);
static_assert(!std::is_constructible_v<browse_messages::rescan, std::string>);
// The counterpart of the bans: a record of the variant does make a message, so the checks above do
// not hold merely because nothing converts.
static_assert(std::is_constructible_v<browse_page_message, browse_messages::expand_directory>);

// Takes each payload through copy, move construction, move assignment, vector growth and erasure.
// Most of the checking is done by the sanitizers, which report a double free, a leak or a read of
// freed memory; the expectations only confirm that the kind survives.
TEST(browse_page_message_test, every_kind_copies_moves_and_destroys_with_its_own_payload) {
    for (kind_case& row : every_kind()) {
        SCOPED_TRACE(row.name);
        // Only the message is moved out of the row; its kind and name stay readable for the checks
        // that follow.
        browse_page_message original = std::move(row.message);
        ASSERT_EQ(original.kind(), row.kind);

        browse_page_message copy = copy_browse_page_message(original);
        EXPECT_EQ(copy.kind(), original.kind());
        // Checks the variant's index beside kind(), so a copy must hold the same alternative and
        // not just report the same number.
        EXPECT_EQ(copy.payload.index(), original.payload.index());

        // The copy must own what it holds: read it deeply after the original is gone.
        { browse_page_message gone = std::move(original); }
        // Copying the copy reads its whole payload, which would touch freed memory if it still
        // shared anything with the destroyed original.
        browse_page_message second = copy_browse_page_message(copy);
        browse_page_message moved = std::move(copy);
        // Assigns over a message that already holds a payload: the old one has to be released and
        // the new one taken over.
        moved = std::move(second);
        EXPECT_EQ(moved.kind(), row.kind);

        std::vector<browse_page_message> queue;
        queue.push_back(std::move(moved));
        // The copy is complete before push_back starts, so growing the vector cannot pull front()
        // away while it is being read.
        queue.push_back(copy_browse_page_message(queue.front()));
        // Erasing the first element move-assigns the second over it and destroys the last slot, so
        // front() is now the copy.
        queue.erase(queue.begin());
        EXPECT_EQ(queue.front().kind(), row.kind);
    }
}

// Each block changes one nested part of an original, then reads the same part in the copy. A copy
// that shared a command, a JSON value, a map or a file record would show the change.
TEST(browse_page_message_test, a_copy_survives_changes_to_the_original) {
    browse_page_message confirm = make_confirm_git_command_message(
        long_text("sure?"), long_text("title"), long_text("caption"), stage_command("one"));
    browse_page_message copy = copy_browse_page_message(confirm);
    auto& original = std::get<browse_messages::confirm_git_command>(confirm.payload);
    // Replaces the whole command payload, which destroys the paths the copy was made from, rather
    // than editing one of them.
    original.command.payload = stage_files_payload{{"other"}};
    original.title.assign(200, 'x');

    const auto& copied = std::get<browse_messages::confirm_git_command>(copy.payload);
    EXPECT_EQ(copied.title, long_text("title"));
    // stage_command("one") stages two paths, one and one2; both must be there, and not the single
    // path "other".
    EXPECT_EQ(copied.command.get<stage_files_payload>().paths,
              (std::vector<std::string>{long_text("one"), long_text("one2")}));

    browse_page_message saved = browse_messages::restore_state{json_object("saved")};
    browse_page_message saved_copy = copy_browse_page_message(saved);
    std::get<browse_messages::restore_state>(saved.payload).state.members().clear();
    // The saved object has two members; clearing the original's must not bring this count to 0.
    EXPECT_EQ(std::get<browse_messages::restore_state>(saved_copy.payload).state.members().size(), 2u);

    browse_page_message palette =
        browse_messages::show_command_palette{"cmd", json_object("argument"), {{"a", long_text("b")}}};
    browse_page_message palette_copy = copy_browse_page_message(palette);
    std::get<browse_messages::show_command_palette>(palette.payload).context.clear();
    // Replaces the arguments with a default value, while the copy must still hold an object.
    std::get<browse_messages::show_command_palette>(palette.payload).arguments = value();
    const auto& kept = std::get<browse_messages::show_command_palette>(palette_copy.payload);
    EXPECT_EQ(kept.context.at("a"), long_text("b"));
    EXPECT_TRUE(kept.arguments.is_object());

    browse_page_message open = browse_messages::open_merge_tool{unmerged("conflict")};
    browse_page_message open_copy = copy_browse_page_message(open);
    std::get<browse_messages::open_merge_tool>(open.payload).file.path.clear();
    EXPECT_EQ(std::get<browse_messages::open_merge_tool>(open_copy.payload).file.path, long_text("conflict"));
    // The conflict's base entry sits one level deeper than the path, so its id shows that nested
    // records come along too.
    EXPECT_EQ(std::get<browse_messages::open_merge_tool>(open_copy.payload).file.base.id, id_of(3));
}

// Kinds without fields must cost no heap memory, however often they are copied and moved.
TEST(browse_page_message_test, payload_free_kinds_hold_nothing_and_allocate_nothing) {
    int payload_free = 0;
    for (kind_case& row : every_kind()) {
        if (!holds_an_empty_record(row.message))
            continue;
        SCOPED_TRACE(row.name);
        ++payload_free;
        browse_page_message message = std::move(row.message);
#if defined(__SANITIZE_ADDRESS__)
        // Measured after the message has left its row, so the baseline already includes it.
        // Without the address sanitizer no bytes are counted and only the kind and the empty
        // record are checked.
        const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
        // Repeating adds up whatever one round leaves allocated: 8 bytes a round would show as 800
        // at the end. Both locals die with each round, so only message itself lives on.
        for (int i = 0; i < 100; ++i) {
            browse_page_message copy = copy_browse_page_message(message);
            browse_page_message moved = std::move(copy);
            message = std::move(moved);
        }
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__sanitizer_get_current_allocated_bytes(), before);
#endif
        EXPECT_EQ(message.kind(), row.kind);
        EXPECT_TRUE(holds_an_empty_record(message));
    }
    // An exact count, so a change of shape is noticed: giving one of these records its first field
    // makes it 34, and adding another record without fields makes it 36.
    EXPECT_EQ(payload_free, 35);
}

TEST(browse_page_message_test, command_message_builders) {
    const browse_page_message run = make_git_command_message(stage_command("run"));
    EXPECT_EQ(run.kind(), browse_page_kind<browse_messages::run_git_command>);
    EXPECT_EQ(std::get<browse_messages::run_git_command>(run.payload)
                  .command.get<stage_files_payload>()
                  .paths.front(),
              long_text("run"));

    // The three texts are different letters, so a builder that swapped the message, title and
    // caption would fail below.
    const browse_page_message confirm = make_confirm_git_command_message("m", "t", "c", stage_command("c"));
    EXPECT_EQ(confirm.kind(), browse_page_kind<browse_messages::confirm_git_command>);
    const auto& payload = std::get<browse_messages::confirm_git_command>(confirm.payload);
    EXPECT_EQ(payload.message, "m");
    EXPECT_EQ(payload.title, "t");
    EXPECT_EQ(payload.button_caption, "c");
    // The builder wraps the command as it is; its kind must not change on the way.
    EXPECT_EQ(payload.command.kind(), git_command_kind::stage_files);
}

} // namespace
