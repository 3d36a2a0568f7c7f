// repo_probe log against git's own date-ordered history.
#include "corvane/operations/support/loader_harness.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace test_support;

namespace {

const std::vector<std::string> all_refs{"rev-list",   "--date-order", "--parents", "HEAD",
                                        "--branches", "--remotes",    "--tags"};

command_output probe_log(const git_repository& repository) {
    command_output probed = repo_probe({"log", repository.path()});
    EXPECT_EQ(probed.exit_code, 0) << probed.err;
    return probed;
}

} // namespace

// Large enough for every kind of chunk and table growth; the benchmark checks its 100,000-commit
// history the same way before timing it.
TEST(log_probe, large_history_equals_git_date_order) {
    git_repository repository;
    make_branchy_history(repository, 20000);
    const command_output probed = probe_log(repository);
    const std::string expected = repository.git(all_refs);
    EXPECT_EQ(test_support::split_lines(probed.out).size(), test_support::split_lines(expected).size());
    EXPECT_TRUE(probed.out == expected) << "the engine's history differs from git's";
}

TEST(log_probe, merges_octopus_and_tags_on_trees_and_tags) {
    git_repository repository;
    make_branchy_history(repository, 3000);
    repository.git({"tag", "-a", "-m", "on a tree", "tree-tag", "main^{tree}"});
    const std::string blob = repository.git({"rev-parse", "main:a.txt"}).substr(0, 40);
    repository.git({"tag", "blob-tag", blob});
    repository.git({"tag", "-a", "-m", "inner", "inner", "side1"});
    repository.git({"tag", "-a", "-m", "outer", "outer", "inner"});
    // A tag on a tag object that no ref names any more.
    repository.git({"tag", "-a", "-m", "inner2", "inner2", "main~700"});
    repository.git({"tag", "-a", "-m", "outer2", "outer2", "inner2"});
    repository.git({"tag", "-d", "inner2"});
    repository.git({"branch", "-f", "side1", "main~900"});
    // The octopus merges are in the history.
    ASSERT_NE(repository.git({"rev-list", "--min-parents=4", "main"}), "");
    EXPECT_EQ(probe_log(repository).out, repository.git(all_refs));
}

// Commits the commit-graph file holds are placed from it; those written after it (a stale
// file) are read as before. Either way the history is git's, with one file or a chain of layers.
TEST(log_probe, a_commit_graph_file_whole_stale_or_split_changes_nothing) {
    git_repository repository;
    make_branchy_history(repository, 3000);
    auto add_commits = [&](int count, const std::string& what) {
        for (int i = 0; i < count; ++i)
            repository.git({"commit", "-q", "--allow-empty", "-m", what + " " + std::to_string(i)});
    };
    repository.git({"commit-graph", "write", "--reachable"});
    EXPECT_EQ(probe_log(repository).out, repository.git(all_refs));
    add_commits(40, "after the file");
    repository.git({"branch", "-f", "side1", "main~20"});
    EXPECT_EQ(probe_log(repository).out, repository.git(all_refs));

    // A chain: an older layer of part of the history, a newer one of the rest, then commits
    // neither holds.
    std::filesystem::remove(repository.path() + "/.git/objects/info/commit-graph");
    repository.git({"commit-graph", "write", "--split", "--stdin-commits"},
                   repository.git({"rev-parse", "main~500"}));
    add_commits(30, "after the first layer");
    repository.git({"commit-graph", "write", "--split=no-merge", "--reachable"});
    const std::string chain =
        test_support::read_file(repository.path() + "/.git/objects/info/commit-graphs/commit-graph-chain");
    ASSERT_EQ(test_support::split_lines(chain).size(), 2u) << chain;
    add_commits(25, "after the chain");
    repository.git({"branch", "-f", "side2", "main~40"});
    EXPECT_EQ(probe_log(repository).out, repository.git(all_refs));
}

// Without a commit-graph file the packs' commits are read on several threads and placed from
// that reading; what it cannot hold (loose commits, and their children in a later pack) is read
// from the objects. A pack written by git keeps commits in its own order, fast-import's another.
TEST(log_probe, commits_across_packs_and_loose_objects_without_a_commit_graph_file) {
    git_repository repository;
    make_branchy_history(repository, 3000);
    repository.git({"config", "gc.auto", "0"});
    repository.git({"repack", "-adq"});
    auto add_commits = [&](int count, const std::string& what) {
        for (int i = 0; i < count; ++i)
            repository.git({"commit", "-q", "--allow-empty", "-m", what + " " + std::to_string(i)});
    };
    repository.git({"checkout", "-q", "-f", "main"});
    add_commits(30, "loose, then in a second pack");
    repository.git({"repack", "-dq"});
    // Branches of empty commits merge without a conflict.
    repository.git({"checkout", "-q", "-b", "late1", "main~10"});
    add_commits(5, "loose");
    repository.git({"checkout", "-q", "-b", "late2", "main~20"});
    add_commits(4, "loose too");
    repository.git({"checkout", "-q", "main"});
    repository.git({"merge", "-q", "--no-edit", "late1", "late2"});
    add_commits(3, "after the octopus");
    ASSERT_NE(repository.git({"count-objects"}).substr(0, 2), "0 ");
    EXPECT_EQ(probe_log(repository).out, repository.git(all_refs));
}

TEST(log_probe, stashes_add_their_commits_after_their_children) {
    git_repository repository;
    make_branchy_history(repository, 200);
    repository.git({"checkout", "-q", "-f", "main"});
    repository.write("a.txt", "changed\n");
    repository.git({"stash", "-q"});
    repository.write("b.txt", "changed\n");
    repository.write("new.txt", "untracked\n");
    repository.git({"stash", "-q", "-u"});
    const std::vector<std::string> stashes =
        test_support::split_lines(repository.git({"stash", "list", "--format=%H"}));
    ASSERT_EQ(stashes.size(), 2u);
    std::vector<std::string> arguments = all_refs;
    arguments.insert(arguments.end(), stashes.begin(), stashes.end());
    const std::vector<std::string> expected = test_support::split_lines(repository.git(arguments));
    const std::vector<std::string> probed = test_support::split_lines(probe_log(repository).out);
    EXPECT_EQ(std::set<std::string>(probed.begin(), probed.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    std::map<std::string, size_t> position;
    for (size_t i = 0; i < probed.size(); ++i)
        position[probed[i].substr(0, 40)] = i;
    for (size_t i = 0; i < probed.size(); ++i)
        for (size_t at = 41; at + 40 <= probed[i].size(); at += 41)
            EXPECT_GT(position[probed[i].substr(at, 40)], i) << "parent before child in line " << i;
}

// The history a shallow clone's git walks: each commit of the "shallow" file without parents,
// nothing past them, whether the clone is read from its own folder or a linked worktree, and
// after fetches that deepen it and then take the boundary away.
TEST(log_probe, a_shallow_clone_stops_at_its_boundary_as_git_does) {
    git_repository source;
    // Ends in a merge on main, with three side branches.
    make_branchy_history(source, 300);
    source.git({"checkout", "-q", "-f", "main"});
    const temp_dir folder;
    const std::string clone = folder / "clone";
    git_ok(folder.path(),
           {"clone", "-q", "--no-single-branch", "--depth", "5", "file://" + source.path(), clone});
    git_ok(clone, {"worktree", "add", "-q", folder / "linked"});
    const std::vector<std::string> cases[] = {
        {}, {"fetch", "-q", "--deepen", "40"}, {"fetch", "-q", "--unshallow"}};
    for (const std::vector<std::string>& fetch : cases) {
        if (!fetch.empty())
            git_ok(clone, fetch);
        const bool shallow = std::filesystem::exists(clone + "/.git/shallow");
        EXPECT_EQ(shallow, fetch.size() < 3 || fetch[2] != "--unshallow");
        for (const std::string& directory : {clone, folder / "linked"}) {
            const command_output probed = repo_probe({"log", directory});
            EXPECT_EQ(probed.exit_code, 0) << probed.err;
            EXPECT_TRUE(probed.out == git_ok(directory, all_refs))
                << directory << " after git" << (fetch.empty() ? " clone" : " " + fetch[2]) << ":\n"
                << probed.out;
        }
    }
}

// git leaves the commit-graph file unused in a shallow repository: one written while the
// history was whole would give the boundary commits the parents the fetch cut off.
TEST(log_probe, a_commit_graph_written_before_a_shallow_fetch_is_not_used) {
    git_repository source;
    make_branchy_history(source, 300);
    git_repository clone;
    clone.git({"pull", "-q", source.path(), "main"});
    clone.git({"commit-graph", "write", "--reachable"});
    clone.git({"fetch", "-q", "--depth", "3", source.path(), "main"});
    ASSERT_TRUE(std::filesystem::exists(clone / ".git/shallow"));
    ASSERT_TRUE(std::filesystem::exists(clone / ".git/objects/info/commit-graph"));
    EXPECT_TRUE(probe_log(clone).out == clone.git(all_refs)) << probe_log(clone).out;
}

TEST(log_probe, empty_repository_and_queries) {
    git_repository repository;
    const command_output empty = probe_log(repository);
    EXPECT_EQ(empty.out, "");
    const command_output refused = repo_probe({"log", repository.path(), "and a"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "Error: Unexpected keyword at position 0. Perhaps you need some quotes?\n");
    const command_output closing = repo_probe({"log", repository.path(), "fix )"});
    EXPECT_EQ(closing.exit_code, 1);
    EXPECT_NE(closing.err.find("Error: Unexpected close bracket at position 4."), std::string::npos)
        << closing.err;
    const command_output searched = repo_probe({"log", repository.path(), "author:ann"});
    EXPECT_EQ(searched.exit_code, 0) << searched.err;
    EXPECT_EQ(searched.out, "");
    EXPECT_EQ(repo_probe({"log", repository.path() + "/missing"}).exit_code, 2);
}
