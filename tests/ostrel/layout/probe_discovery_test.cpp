// Repository discovery and HEAD against git: plain, bare, subdirectory, ".git" file, linked
// worktree (commondir), core.worktree, and repositories the engine refuses.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// git's answer for rev-parse and head, for comparison with the probe's.
std::string git_rev_parse(const std::string& dir, bool bare) {
    if (bare)
        return git_ok(dir, {"rev-parse", "--absolute-git-dir"});
    return git_ok(dir, {"rev-parse", "--absolute-git-dir", "--show-toplevel"});
}

std::string git_head(const std::string& dir) {
    const command_output symbolic = git(dir, {"symbolic-ref", "-q", "HEAD"});
    if (symbolic.exit_code == 0)
        return symbolic.out;
    return git_ok(dir, {"rev-parse", "HEAD"});
}

void expect_probe_matches(const std::string& dir, bool bare = false) {
    const command_output rev_parse = repo_probe({"rev-parse", dir});
    EXPECT_EQ(rev_parse.exit_code, 0) << rev_parse.err;
    EXPECT_EQ(rev_parse.out, git_rev_parse(dir, bare)) << dir;
    const command_output head = repo_probe({"head", dir});
    EXPECT_EQ(head.exit_code, 0) << head.err;
    EXPECT_EQ(head.out, git_head(dir)) << dir;
}

} // namespace

TEST(probe_discovery, plain_repository_and_its_subdirectories) {
    git_repository repo;
    repo.write("a/b/file", "x\n");
    repo.commit_all("first");
    expect_probe_matches(repo.path());
    expect_probe_matches(repo / "a/b");
    expect_probe_matches(repo / "a/b/");
}

TEST(probe_discovery, unborn_and_detached_heads) {
    git_repository repo;
    expect_probe_matches(repo.path()); // unborn main
    repo.commit_all("one");
    repo.commit_all("two");
    repo.git({"checkout", "-q", "--detach", "HEAD~1"});
    expect_probe_matches(repo.path());
    repo.git({"checkout", "-q", "-b", "topic/x"});
    expect_probe_matches(repo.path());
}

TEST(probe_discovery, bare_repository) {
    // Discovery itself does not open bare repositories (they have no work tree to show); the
    // probe opens such a directory by its layout so that its readers can be compared.
    git_repository bare({"--bare"});
    const command_output clone = git(bare.folder().path(), {"clone", "-q", bare.path(), "work"});
    ASSERT_EQ(clone.exit_code, 0) << clone.err;
    git_ok(bare.folder() / "work", {"commit", "-q", "--allow-empty", "-m", "c"});
    git_ok(bare.folder() / "work", {"push", "-q", "origin", "HEAD:main"});
    expect_probe_matches(bare.path(), true);
}

TEST(probe_discovery, git_file_and_linked_worktree) {
    // A ".git" file pointing to the git directory with a relative path.
    git_repository repo;
    repo.commit_all("first");
    ASSERT_EQ(std::rename((repo / ".git").c_str(), (repo.folder() / "separate.git").c_str()), 0);
    repo.write(".git", "gitdir: ../separate.git\n");
    expect_probe_matches(repo.path());

    repo.git({"worktree", "add", "-q", "-b", "side", repo.folder() / "linked"});
    expect_probe_matches(repo.folder() / "linked");
    // The linked worktree's HEAD lives in its own git directory, its branch in the common one.
    repo.git({"pack-refs", "--all"});
    expect_probe_matches(repo.folder() / "linked");
}

TEST(probe_discovery, work_tree_named_by_core_worktree) {
    git_repository repo;
    repo.commit_all("first");
    const std::string git_dir = repo.folder() / "moved.git";
    ASSERT_EQ(std::rename((repo / ".git").c_str(), git_dir.c_str()), 0);
    git_ok(git_dir, {"config", "core.worktree", "../repo"});
    git_ok(git_dir, {"config", "core.bare", "false"});
    const command_output probe = repo_probe({"rev-parse", git_dir});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, git_dir + "\n" + repo.path() + "\n");
}

TEST(probe_discovery, refuses_what_it_cannot_read) {
    temp_dir empty;
    const command_output nothing = repo_probe({"rev-parse", empty.path()});
    EXPECT_EQ(nothing.exit_code, 2);
    EXPECT_EQ(nothing.out, "");

    // Object names that are not SHA-1 would make every ref unreadable: refused with a message.
    git_repository sha256({"--object-format=sha256"});
    const command_output refused = repo_probe({"refs", sha256.path()});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.err.find("sha256"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("SHA-1"), std::string::npos) << refused.err;
}
