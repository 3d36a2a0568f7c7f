// Tags created, deleted and pushed in real repositories and a bare remote.
#include "../support/git_page.h"
#include "../support/moving_repository.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::json;
using commands_test::moving_repository;

// Runs the tag commands on real repositories and asks git itself for the outcome, not the page.
// git_page executes the posted records and confirms the dialogs on the way, so a command that
// prompts runs to its end here. The page knows the repository as of its last refresh, so changes
// made with git directly come before the page is built or are followed by a refresh. The push and
// delete tests share remote_setup, where a tag and a branch have the same short name.
TEST(tags_in_git, lightweight_annotated_and_signed) {
    moving_repository r;
    r.commit("a");
    git_page page(r.repo);
    page.run_ok("create_tag", json(R"({"name": "light", "message": ""})"));
    page.run_ok("create_tag", json(R"({"name": "noted", "message": "a note"})"));
    // A lightweight tag's ref points straight at the commit, so git reports the type "commit"; an
    // annotated one has a "tag" object of its own.
    EXPECT_EQ(r.repo.git({"cat-file", "-t", "refs/tags/light"}), "commit\n");
    EXPECT_EQ(r.repo.git({"cat-file", "-t", "refs/tags/noted"}), "tag\n");
    // The suffix follows the tag object to its commit; the plain name would give the id of the tag
    // object, which differs from HEAD.
    EXPECT_EQ(r.rev("noted^{commit}"), r.rev("HEAD"));

    // With "tag.gpgsign" even a tag without a message is made annotated, and git signs it.
    const std::string gnupg = r.home.folder() / "gnupg";
    // scoped_home names this folder in GNUPGHOME but does not create it. gpg wants it closed to
    // other users, hence the mode.
    test_support::run_command({"mkdir", "-m", "700", gnupg});
    const test_support::command_output key =
        test_support::run_command({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                                   "Test <test@example.com>", "ed25519", "sign", "never"},
                                  "", "", {"GNUPGHOME=" + gnupg});
    if (key.exit_code != 0)
        GTEST_SKIP() << "no throwaway key: " << key.err;
    r.repo.git({"config", "tag.gpgsign", "true"});
    page.refresh();
    const std::vector<operation_result> results =
        page.run_all("create_tag", json(R"({"name": "signed", "message": ""})"));
    // The agent gpg started outlives the command and works in the temporary folder. It is stopped
    // before the assertions, since a failed ASSERT leaves the test at once.
    test_support::run_command({"gpgconf", "--kill", "gpg-agent"}, "", "", {"GNUPGHOME=" + gnupg});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].success) << results[0].message;
    EXPECT_EQ(r.repo.git({"cat-file", "-t", "refs/tags/signed"}), "tag\n");
    EXPECT_NE(r.repo.git({"cat-file", "tag", "signed"}).find("-----BEGIN PGP SIGNATURE-----"),
              std::string::npos);
}

// A bare remote and a clone with a tag "v1" and a branch "v1" on another commit.
struct remote_setup {
    moving_repository r;
    // Built from the folder of r, so it has to be declared after it.
    std::string remote = r.repo.folder() / "remote.git";

    remote_setup() {
        r.commit("a");
        r.repo.git({"tag", "v1"});
        // Moves HEAD on between the tag and the branch, so their ids differ and a listing tells
        // which one was pushed.
        r.commit("b");
        r.repo.git({"branch", "v1"});
        test_support::git_ok(r.repo.folder().path(), {"init", "-q", "--bare", remote});
        r.repo.git({"remote", "add", "origin", remote});
    }
    std::string remote_refs() const {
        return test_support::git_ok(remote, {"for-each-ref", "--format=%(refname) %(objectname)"});
    }
};

TEST(tags_in_git, push_goes_by_the_full_name_beside_a_same_named_branch) {
    remote_setup s;
    git_page page(s.r.repo);
    const context_variable_map context = {{"remote", "origin"}};
    page.run_ok("push_tag", json(R"({"ref": "refs/tags/v1", "remote": "$remote"})"), context);
    // The whole listing is compared, which also shows that the branch v1 stayed behind.
    EXPECT_EQ(s.remote_refs(), "refs/tags/v1 " + s.r.rev("refs/tags/v1") + "\n");
    // Without a remote nothing is pushed, not even the current branch.
    EXPECT_TRUE(page.run_all("push_tag", json(R"({"ref": "refs/tags/v1", "remote": ""})")).empty());
    EXPECT_EQ(s.remote_refs(), "refs/tags/v1 " + s.r.rev("refs/tags/v1") + "\n");
}

TEST(tags_in_git, deleted_here_and_on_the_remote_beside_a_same_named_branch) {
    remote_setup s;
    // Full names, because a bare "v1" would match both the tag and the branch.
    s.r.repo.git({"push", "-q", "origin", "refs/tags/v1", "refs/heads/v1"});
    const std::string branch_left = "refs/heads/v1 " + s.r.rev("refs/heads/v1") + "\n";
    s.r.repo.git({"tag", "v2"});
    git_page page(s.r.repo);
    page.run_ok("delete_tag", json(R"({"ref": "refs/tags/v2", "prompt": false})"));
    EXPECT_EQ(s.r.repo.git({"tag", "--list"}), "v1\n");
    // The dialog's confirmation adds a record to the end of the posted ones, and the same
    // run_posted loop goes on to run it.
    page.run_ok("delete_tag_on_remote", json(R"({"ref": "refs/tags/v1", "remote": "origin"})"));
    EXPECT_EQ(s.remote_refs(), branch_left);
}

} // namespace
