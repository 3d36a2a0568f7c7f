// Stashes made, applied, popped, dropped and cleared in a real repository: each flag against
// what git lists and shows afterwards.
#include "../support/git_page.h"
#include "../support/moving_repository.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::json;
using commands_test::moving_repository;

// "a" committed and changed, "b" new and staged, "u" untracked.
void make_changes(moving_repository& r) {
    r.commit("a");
    r.repo.write("a", "changed\n");
    r.repo.write("b", "b\n");
    // Staging happens before "u" is written and leaves out "a", so each file is in a different
    // state and the flags can be told apart.
    r.repo.git({"add", "b"});
    r.repo.write("u", "u\n");
}

TEST(stash_in_git, each_flag_stashes_what_git_says_it_does) {
    struct row {
        const char* args;
        const char* list;
        const char* stashed;
        const char* left;
    };
    // With --keep-index, "b" is both stashed and left staged; with --staged, it alone is stashed
    // and the edit to "a" stays.
    const row rows[] = {
        {R"({"options": [], "message": ""})", "WIP on main", "a\nb\n", "?? u\n"},
        {R"({"options": ["--include-untracked"], "message": "all"})", "On main: all", "a\nb\nu\n", ""},
        {R"({"options": ["--keep-index"], "message": "kept"})", "On main: kept", "a\nb\n", "A  b\n?? u\n"},
        {R"({"options": ["--staged"], "message": ""})", "WIP on main", "b\n", " M a\n?? u\n"},
    };
    for (const row& row : rows) {
        SCOPED_TRACE(row.args);
        moving_repository r;
        make_changes(r);
        git_page page(r.repo);
        EXPECT_EQ(page.run_ok("stash", json(row.args)), row.left);
        const std::string list = r.repo.git({"stash", "list", "--format=%gs"});
        // Only the start is compared, because git ends a message-less entry with the commit's
        // abbreviated id and subject.
        EXPECT_EQ(list.substr(0, std::string(row.list).size()), row.list) << list;
        // Without --include-untracked, git would leave "u" out of the listing even when the stash
        // holds it.
        EXPECT_EQ(r.repo.git({"stash", "show", "--include-untracked", "--name-only", "stash@{0}"}),
                  row.stashed);
    }
}

TEST(stash_in_git, pop_apply_drop_and_clear_work_on_the_stash_named) {
    moving_repository r;
    r.commit("a");
    r.repo.write("a", "first\n");
    r.git({"stash", "push", "-q", "-m", "first"});
    r.repo.write("a", "second\n");
    // The newest stash takes number 0, so "second" is stash@{0} and "first" moves to stash@{1}.
    r.git({"stash", "push", "-q", "-m", "second"});
    git_page page(r.repo);
    const auto messages = [&] { return r.repo.git({"stash", "list", "--format=%gs"}); };

    page.run_ok("apply_stash", json(R"({"stash": "1"})"));
    EXPECT_EQ(test_support::read_file(r.repo / "a"), "first\n");
    EXPECT_EQ(messages(), "On main: second\nOn main: first\n");
    // Applying left "a" modified; unless it is restored, git refuses the pop below, which would
    // overwrite that change.
    r.repo.git({"checkout", "--", "a"});

    // No stash is named, so the newest, number 0, is popped and leaves the list.
    page.run_ok("pop_stash", value::make_object());
    EXPECT_EQ(test_support::read_file(r.repo / "a"), "second\n");
    EXPECT_EQ(messages(), "On main: first\n");

    r.repo.write("a", "third\n");
    r.git({"stash", "push", "-q", "-m", "third"});
    // The push above went straight to git, so the page must catch up before a command uses the new
    // numbering.
    page.refresh();
    // Now "third" is 0 and "first" is 1, so dropping 1 leaves only "third". The number is given as
    // JSON number here and as text above.
    page.run_ok("drop_stash", json(R"({"stash": 1})"));
    EXPECT_EQ(messages(), "On main: third\n");

    page.run_ok("clear_stashes", value::make_object());
    EXPECT_EQ(messages(), "");
}

} // namespace
