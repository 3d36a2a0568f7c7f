// The branch commands against repositories git made: round trips checked with git for-each-ref,
// the unmerged-work answer against git branch -d, a remote branch deleted on a bare remote, the
// questions of a real revert conflict and a checkout of a gone branch that a file is named like.
#include "../support/git_page.h"
#include "corvane/commands/branch/branch_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::json;
using test_support::git_ok;

// Full names of the local branches in git's default name order, one per line, so an exact
// comparison also shows that no other branch was left behind.
std::string branches(const std::string& directory) {
    return git_ok(directory, {"for-each-ref", "--format=%(refname)", "refs/heads"});
}

// Keeps git's trailing newline. On a detached HEAD symbolic-ref fails, so the callers need HEAD to
// be on a branch.
std::string head_of(const std::string& directory) {
    return git_ok(directory, {"symbolic-ref", "-q", "--short", "HEAD"});
}

// main with two commits; a bare remote "origin" holding main, old (main~1) and gone.
struct branch_setup {
    test_support::git_repository repository;
    test_support::temp_dir elsewhere;
    // Declared after elsewhere because its initialiser reads that member.
    std::string remote = elsewhere / "remote.git";

    branch_setup() {
        repository.write("a", "one\n");
        repository.commit_all("one");
        repository.write("a", "two\n");
        repository.commit_all("two");
        git_ok(elsewhere.path(), {"init", "-q", "--bare", remote});
        repository.git({"remote", "add", "origin", remote});
        // The source main~1 is a commit expression and not a ref, so git cannot tell which
        // namespace the target belongs to; it has to be spelled refs/heads/old in full.
        repository.git({"push", "-q", "origin", "main", "main~1:refs/heads/old", "main:refs/heads/gone"});
        repository.git({"fetch", "-q", "origin"});
    }
};

TEST(branch_commands_in_git, create_checkout_rename_and_delete) {
    branch_setup setup;
    const std::string& path = setup.repository.path();
    git_page f(setup.repository);
    // The outer spaces are trimmed and the inner one becomes a hyphen, giving my-fix. The new
    // branch is also checked out, as the HEAD check shows.
    f.run_ok("create_branch", json(R"({"name": " my fix "})"));
    EXPECT_EQ(branches(path), "refs/heads/main\nrefs/heads/my-fix\n");
    EXPECT_EQ(head_of(path), "my-fix\n");
    f.run_ok("checkout_branch", json(R"({"branch": "refs/heads/main"})"));
    EXPECT_EQ(head_of(path), "main\n");
    f.run_ok("rename_branch", json(R"({"branch": "my-fix", "new_name": "fix 2"})"));
    EXPECT_EQ(branches(path), "refs/heads/fix-2\nrefs/heads/main\n");
    f.run_ok("create_branch_from_remote_branch",
             json(R"({"from": "refs/remotes/origin/old", "name": "old"})"));
    EXPECT_EQ(head_of(path), "old\n");
    // Starting from a remote branch also sets up tracking, which git stores under branch.old.
    EXPECT_EQ(git_ok(path, {"config", "branch.old.remote"}), "origin\n");
    // HEAD leaves old for main before the deletion. Since fix-2 points at main's own commit, it
    // counts as merged and needs no force.
    f.run_ok("checkout_branch", json(R"({"branch": "main"})"));
    f.run_ok("delete_branch", json(R"({"ref": "refs/heads/fix-2"})"));
    EXPECT_EQ(branches(path), "refs/heads/main\nrefs/heads/old\n");
}

// The four branches cover both rules of git branch -d. Without an upstream HEAD decides: merged is
// an ancestor of it, side has a commit of its own. With an upstream that one decides: ahead is on
// main's commit but one past origin/old, so it is refused although HEAD contains it, while behind
// is contained in origin/main.
TEST(branch_commands_in_git, unmerged_work_as_git_branch_d_refuses_it) {
    branch_setup setup;
    test_support::git_repository& repository = setup.repository;
    repository.git({"branch", "merged", "main~1"});
    repository.git({"checkout", "-q", "-b", "side"});
    repository.write("s", "side\n");
    repository.commit_all("side");
    repository.git({"checkout", "-q", "main"});
    repository.git({"branch", "ahead", "main"});
    repository.git({"branch", "-q", "--set-upstream-to", "origin/old", "ahead"});
    repository.git({"branch", "behind", "main~1"});
    repository.git({"branch", "-q", "--set-upstream-to", "origin/main", "behind"});
    git_page f(repository);
    // The merge check walks the page's commit graph, so the commits have to be loaded first.
    f.load_graph();
    for (const char* name : {"merged", "side", "ahead", "behind"}) {
        SCOPED_TRACE(name);
        const bool unmerged = branch_not_fully_merged(
            ostrel::parse_ref(substring("refs/heads/" + std::string(name))).to_owning(),
            {f.page, f.page, f.page});
        // Git is asked second because branch -d really deletes a branch it accepts. A non-zero
        // exit code is its refusal.
        const test_support::command_output git = test_support::git(repository.path(), {"branch", "-d", name});
        EXPECT_EQ(unmerged, git.exit_code != 0) << git.err;
    }
}

TEST(branch_commands_in_git, a_remote_branch_is_deleted_here_and_on_the_remote_after_the_question) {
    branch_setup setup;
    git_page f(setup.repository);
    f.load_graph();
    // Even with force this posts just the question; nothing is deleted until the answer.
    ASSERT_TRUE(f.run("delete_branch", json(R"({"ref": "refs/remotes/origin/gone", "force": true})")));
    ASSERT_EQ(f.posted.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<browse_messages::show_dialog>(f.posted[0].payload));
    // Posts 1 and 2 are added by answering the dialog at post 0: first the tracking ref here, then
    // the branch on the remote. Both give a result, hence two results for three posts.
    const std::vector<operation_result> results = f.run_posted();
    ASSERT_EQ(f.posted.size(), 3u);
    EXPECT_EQ(f.command_of(1).kind(), git_command_kind::delete_branch);
    EXPECT_EQ(f.command_of(2).kind(), git_command_kind::delete_remote_branch);
    ASSERT_EQ(results.size(), 2u);
    for (const operation_result& result : results)
        EXPECT_TRUE(result.success) << result.message;
    // Read from the bare repository itself, so a deletion of the tracking ref alone would not
    // pass.
    EXPECT_EQ(git_ok(setup.remote, {"for-each-ref", "--format=%(refname)"}),
              "refs/heads/main\nrefs/heads/old\n");
}

TEST(branch_commands_in_git, a_revert_conflict_makes_checkout_and_creation_ask) {
    branch_setup setup;
    test_support::git_repository& repository = setup.repository;
    repository.write("a", "three\n");
    repository.commit_all("three");
    // HEAD~1 changed the line from one to two and HEAD has since made it three, so undoing HEAD~1
    // conflicts and git stops with the revert under way.
    ASSERT_NE(test_support::git(repository.path(), {"revert", "--no-edit", "HEAD~1"}).exit_code, 0);
    git_page f(repository);
    ASSERT_TRUE(f.run("checkout_branch", json(R"({"branch": "old"})")));
    ASSERT_TRUE(f.run("create_branch", json(R"({"name": "n"})")));
    ASSERT_EQ(f.posted.size(), 2u);
    EXPECT_EQ(f.payload<browse_messages::confirm_git_command>(0).title, "Confirm Checkout Branch");
    EXPECT_EQ(f.payload<browse_messages::confirm_git_command>(1).title, "Confirm Create Branch");
    repository.git({"revert", "--abort"});
    // The page still holds the state read during the revert; without a refresh it would go on
    // asking.
    f.refresh();
    f.posted.clear();
    ASSERT_TRUE(f.run("checkout_branch", json(R"({"branch": "old"})")));
    EXPECT_TRUE(std::holds_alternative<browse_messages::run_git_command>(f.posted.at(0).payload));
}

TEST(branch_commands_in_git, checking_out_a_gone_branch_leaves_a_file_of_that_name_alone) {
    branch_setup setup;
    test_support::git_repository& repository = setup.repository;
    // The branch has to exist when the page reads the refs and be gone when the checkout runs, so
    // it is deleted only after the page is made.
    repository.git({"branch", "notes"});
    repository.write("notes", "committed\n");
    repository.commit_all("notes file");
    git_page f(repository);
    repository.git({"branch", "-D", "notes"});
    // With no branch of that name, a bare git checkout notes would take the word as a path and
    // restore the committed text over this one.
    repository.write("notes", "my unsaved work\n");
    // The page still lists the branch: the checkout must fail, not discard the file's changes.
    const std::vector<operation_result> results =
        f.run_all("checkout_branch", json(R"({"branch": "notes"})"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
    EXPECT_EQ(test_support::read_file(repository / "notes"), "my unsaved work\n");
    // The blank first column means nothing is staged, and the M that the edit is still in the
    // working tree.
    EXPECT_EQ(f.repository_status(), " M notes\n");
}

} // namespace
