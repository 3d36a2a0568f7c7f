// The history rewriting commands: which interactive edit each posts, from arguments or the
// selected rows, and when they are offered.
#include "../support/command_fixture.h"
#include "corvane/operations/editing/interactive_edit_commit_operation.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::id_of;
using commands_test::json;
using act = commit_edit_action_kind;

// The commit's id as text, the form in which the commands take it in their JSON arguments.
std::string hex_of(uint8_t n) {
    return ostrel::to_hex(id_of(n));
}

// commit is the one the edit is aimed at, and commits are the others it takes along; a drop has
// just the list.
edit_request edit(act kind, const ostrel::object_id& commit, std::vector<ostrel::object_id> commits = {}) {
    return {kind, commit, std::move(commits)};
}

} // namespace

// Squash and fixup take the last commit as the target and fold the others into it: from 0x13, 0x14
// and 0x17 the target is 0x17 and the list is the first two. Drop has no target and lists all
// three.
TEST(history_rewrite_commands, post_the_edit_of_their_arguments_or_selection) {
    struct row {
        const char* name;
        std::string args;
        std::optional<edit_request> posted; // nothing posted when absent
    };
    // Row n of the made history has the id 0x10 + n, so c13 is the commit in row 3.
    const std::string c10 = hex_of(0x10), c11 = hex_of(0x11), c13 = hex_of(0x13);
    // Rows 3, 4 and 7 are selected (commits 0x13, 0x14, 0x17).
    const std::vector<row> rows{
        {"move_commit", R"({"commit": ")" + c11 + R"("})", edit(act::move_up, id_of(0x11))},
        {"move_commit", R"({"commit": ")" + c11 + R"(", "down": true})", edit(act::move_down, id_of(0x11))},
        {"move_commit", R"({"commit": "$c"})", edit(act::move_up, id_of(0x13))},
        {"move_commit", R"({"commit": "not an id"})", edit(act::move_up, {})},
        {"squash_commits", "{}", edit(act::squash, id_of(0x17), {id_of(0x13), id_of(0x14)})},
        {"fixup_commits", "{}", edit(act::fixup, id_of(0x17), {id_of(0x13), id_of(0x14)})},
        {"drop_commits", "{}", edit(act::drop, {}, {id_of(0x13), id_of(0x14), id_of(0x17)})},
        {"squash_commits", R"({"commits": [")" + c10 + R"(", ")" + c11 + R"("]})",
         edit(act::squash, id_of(0x11), {id_of(0x10)})},
        {"squash_commits", R"({"commits": []})", std::nullopt},
        {"fixup_commits", R"({"commits": []})", std::nullopt},
        {"drop_commits", R"({"commits": []})", edit(act::drop, {})},
        // An array holding anything but texts counts as absent: the selection is used.
        {"drop_commits", R"({"commits": [")" + c10 + R"(", 3]})",
         edit(act::drop, {}, {id_of(0x13), id_of(0x14), id_of(0x17)})},
        {"edit_commit_contents", R"({"commit": ")" + c13 + R"("})", edit(act::edit_contents, id_of(0x13))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.args);
        command_fixture f;
        commands_test::make_history(f.page, 10);
        // Ranges leave out their end: {3, 5} is rows 3 and 4, and {7, 8} is row 7 alone.
        f.page.history_selection = index_set({{3, 5}, {7, 8}});
        // The run succeeds even for the rows that post nothing, so an empty list of commits is not
        // reported as a failure.
        ASSERT_TRUE(f.run(r.name, json(r.args), {{"c", c13}}));
        if (!r.posted) {
            EXPECT_TRUE(f.posted.empty());
            continue;
        }
        ASSERT_EQ(f.posted.size(), 1u);
        // The expected record borrows the page's graph as well, since the edit is built from it
        // together with the request.
        EXPECT_EQ(f.command_of(0), git_command::interactive_edit_commit(*r.posted, f.page.lend_graph()));
    }
}

TEST(history_rewrite_commands, offered_for_two_to_999_rows_and_drop_from_one) {
    struct row {
        // Half-open ranges again: {2, 3} is one row, {0, 999} is 999 rows and {0, 1000} is one too
        // many.
        std::vector<index_set::range> selection;
        std::string args;
        bool drop, squash, fixup;
    };
    const std::vector<row> rows{
        {{}, "{}", false, false, false},
        {{{2, 3}}, "{}", true, false, false},
        {{{2, 4}}, "{}", true, true, true},
        {{{0, 999}}, "{}", true, true, true},
        {{{0, 1000}}, "{}", false, false, false},
        {{{0, 1000}}, R"({"commits": []})", true, true, true},
        {{}, R"({"commits": [1]})", false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args + " rows " + std::to_string(r.selection.empty() ? 0 : r.selection[0].end));
        command_fixture f;
        // Three commits are enough although up to 1000 rows are selected: the answer depends on
        // how many are selected, not on what they hold.
        commands_test::make_history(f.page, 3);
        f.page.history_selection = index_set(r.selection);
        // A valid "commits" array, even an empty one, takes the place of the selection and lifts
        // its limits. One holding a number is ignored, so the empty selection disables the
        // commands.
        const value args = json(r.args);
        EXPECT_EQ(f.find("drop_commits")->is_enabled_in_context(args, {}), r.drop);
        EXPECT_EQ(f.find("squash_commits")->is_enabled_in_context(args, {}), r.squash);
        EXPECT_EQ(f.find("fixup_commits")->is_enabled_in_context(args, {}), r.fixup);
    }
    command_fixture f;
    // This command needs a commit argument. An absent one and a variable that is not in the
    // context both disable it.
    EXPECT_FALSE(f.find("edit_commit_contents")->is_enabled_in_context(json("{}"), {}));
    EXPECT_FALSE(f.find("edit_commit_contents")->is_enabled_in_context(json(R"({"commit": "$none"})"), {}));
    // "x" is no commit id, yet the command is enabled: the check asks for some text and does not
    // parse it.
    EXPECT_TRUE(
        f.find("edit_commit_contents")->is_enabled_in_context(json(R"({"commit": "$c"})"), {{"c", "x"}}));
}
