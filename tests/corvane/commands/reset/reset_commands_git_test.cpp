// Undo, redo and reset against real reflogs: each posted record, run by the repository source,
// must leave HEAD, the branches and the work tree where the user expects them.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "corvane/commands/reset/reset_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::caption;
using commands_test::git_page;
using commands_test::json;
using commands_test::moving_repository;

std::string newest_reflog_message(const moving_repository& r) {
    return r.repo.git({"reflog", "-1", "--format=%gs"});
}

TEST(undo_redo, step_through_commits_in_both_directions) {
    moving_repository r;
    r.commit("a");
    r.commit("b");
    r.commit("c");
    const std::string a = r.rev("HEAD~2"), b = r.rev("HEAD~1"), c = r.rev("HEAD");
    git_page page(r.repo);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo: commit");
    EXPECT_EQ(caption(page.find("git_redo")), "Redo");
    EXPECT_FALSE(page.find("git_redo")->is_enabled(value::make_object()));

    // Mixed: the undone commit's file stays in the work tree.
    EXPECT_EQ(page.run_ok("git_undo", value::make_object()), "?? c\n");
    EXPECT_EQ(r.rev("HEAD"), b);
    EXPECT_EQ(newest_reflog_message(r), "undo: updating HEAD\n");
    EXPECT_EQ(caption(page.find("git_redo")), "Redo: commit");

    EXPECT_EQ(page.run_ok("git_redo", value::make_object()), "");
    EXPECT_EQ(r.rev("HEAD"), c);
    EXPECT_EQ(newest_reflog_message(r), "redo: updating HEAD\n");

    page.run_ok("git_undo", value::make_object());
    page.run_ok("git_undo", value::make_object());
    EXPECT_EQ(r.rev("HEAD"), a);
    EXPECT_EQ(r.rev("main"), a);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo");
    EXPECT_FALSE(page.find("git_undo")->is_enabled(value::make_object()));
}

TEST(undo_redo, a_single_entry_reflog_has_nothing_to_undo) {
    moving_repository r;
    r.commit("a");
    git_page page(r.repo);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo");
    EXPECT_FALSE(page.run("git_undo"));
    EXPECT_TRUE(page.posted.empty());
}

TEST(undo_redo, undoing_an_amend_brings_back_the_amended_commit) {
    moving_repository r;
    r.commit("a");
    r.commit("b");
    const std::string before = r.rev("HEAD");
    r.git({"commit", "-q", "--amend", "-m", "b again"});
    git_page page(r.repo);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo: commit (amend)");
    EXPECT_EQ(page.run_ok("git_undo", value::make_object()), "");
    EXPECT_EQ(r.rev("HEAD"), before);
}

// HEAD@{n} counts from the newest entry: a move git made after the page's snapshot shifts every
// position, while the id an entry recorded still names the state the user meant.
TEST(undo_redo, a_move_made_after_the_snapshot_does_not_shift_the_target) {
    moving_repository r;
    r.commit("a");
    r.commit("b");
    const std::string a = r.rev("HEAD~1");
    git_page page(r.repo);
    r.commit("c");
    ASSERT_TRUE(page.run("git_undo"));
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(r.rev("HEAD"), a);
}

// A reset would carry the current branch onto the other branch's commit; the undo checks the
// first branch out again and leaves both tips alone, and the redo goes back the same way.
TEST(undo_redo, a_checkout_is_undone_by_checking_the_branch_out_again) {
    moving_repository r;
    r.commit("a");
    r.commit("b");
    const std::string a = r.rev("HEAD~1"), b = r.rev("HEAD");
    r.git({"branch", "other", a});
    r.git({"checkout", "-q", "other"});
    git_page page(r.repo);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo: checkout");

    EXPECT_EQ(page.run_ok("git_undo", value::make_object()), "");
    EXPECT_EQ(r.repo.git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_EQ(r.rev("main"), b);
    EXPECT_EQ(r.rev("other"), a);
    EXPECT_EQ(newest_reflog_message(r).substr(0, 4), "undo");
    EXPECT_EQ(caption(page.find("git_redo")), "Redo: checkout");

    EXPECT_EQ(page.run_ok("git_redo", value::make_object()), "");
    EXPECT_EQ(r.repo.git({"symbolic-ref", "HEAD"}), "refs/heads/other\n");
    EXPECT_EQ(r.rev("main"), b);
    EXPECT_EQ(r.rev("other"), a);
}

// A rebase brought in another branch's file and edit: undone, the work tree goes back with the
// branch (nothing of the rebase is left untracked or changed) while the user's own change stays;
// redone, the rebased tree comes back the same way.
TEST(undo_redo, undoing_a_rebase_takes_back_its_files_and_keeps_the_users_changes) {
    moving_repository r;
    r.commit("a");
    r.git({"checkout", "-q", "-b", "topic"});
    r.commit("mine");
    const std::string before = r.rev("HEAD");
    r.git({"checkout", "-q", "main"});
    r.commit("theirs");
    r.repo.write("a", "a\nedited upstream\n");
    r.repo.git({"add", "a"});
    r.git({"commit", "-q", "-m", "edit a"});
    r.git({"checkout", "-q", "topic"});
    r.git({"rebase", "-q", "main"});
    const std::string rebased = r.rev("HEAD");
    r.repo.write("mine", "mine\nstill typing\n");
    git_page page(r.repo);
    EXPECT_EQ(caption(page.find("git_undo")), "Undo: rebase (finish)");

    EXPECT_EQ(page.run_ok("git_undo", value::make_object()), " M mine\n");
    EXPECT_EQ(r.rev("topic"), before);
    EXPECT_EQ(r.repo.git({"symbolic-ref", "HEAD"}), "refs/heads/topic\n");
    EXPECT_EQ(test_support::read_file(r.repo.path() + "/a"), "a\n");
    EXPECT_EQ(test_support::read_file(r.repo.path() + "/mine"), "mine\nstill typing\n");
    EXPECT_EQ(caption(page.find("git_redo")), "Redo: rebase (finish)");

    EXPECT_EQ(page.run_ok("git_redo", value::make_object()), " M mine\n");
    EXPECT_EQ(r.rev("topic"), rebased);
    EXPECT_EQ(test_support::read_file(r.repo.path() + "/theirs"), "theirs\n");
}

TEST(reset, follows_its_mode_and_asks_only_before_a_hard_reset) {
    struct row {
        const char* mode;
        bool prompt;
        bool asks;
        const char* status;
    };
    const row rows[] = {
        {"soft", true, false, "M  a\n"},  {"mixed", true, false, " M a\n"}, {"hard", true, true, ""},
        {"soft", false, false, "M  a\n"}, {"hard", false, false, ""},
    };
    for (const row& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + (row.prompt ? " with prompt" : " without prompt"));
        moving_repository r;
        r.commit("a");
        r.repo.write("a", "changed\n");
        r.repo.git({"commit", "-q", "-am", "change"});
        const std::string first = r.rev("HEAD~1");
        git_page page(r.repo);
        value args = json(R"({"commit": ")" + first + R"(", "mode": ")" + row.mode + "\"}");
        args.members()["prompt"] = row.prompt;
        ASSERT_TRUE(page.run("reset", args));
        ASSERT_EQ(page.posted.size(), 1u);
        EXPECT_EQ(page.posted[0].kind(), row.asks ? browse_page_kind<browse_messages::confirm_git_command>
                                                  : browse_page_kind<browse_messages::run_git_command>);
        if (row.asks)
            EXPECT_EQ(page.payload<browse_messages::confirm_git_command>().title, "Confirm Hard Reset");
        for (const operation_result& result : page.run_posted())
            EXPECT_TRUE(result.success) << result.message;
        EXPECT_EQ(r.rev("HEAD"), first);
        EXPECT_EQ(page.repository_status(), row.status);
    }
}

TEST(reset, posts_nothing_for_an_unknown_mode_and_needs_a_commit) {
    commands_test::command_fixture f;
    const std::string id(40, 'a');
    EXPECT_TRUE(f.run("reset", json(R"({"commit": ")" + id + R"(", "mode": "Hard"})")));
    EXPECT_TRUE(f.posted.empty());
    EXPECT_FALSE(f.find("reset")->is_enabled_in_context(json(R"({"mode": "soft"})"), {}));
    // A variable that expands to nothing leaves the commit missing.
    EXPECT_FALSE(f.find("reset")->is_enabled_in_context(json(R"({"commit": "$commit"})"), {}));
}

} // namespace
